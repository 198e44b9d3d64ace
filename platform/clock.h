// Millisecond clock and sleep. The real clock is steady; tests install a
// FakeClock whose time only moves when they say so (or when code sleeps).
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace plat {

class Clock {
 public:
  virtual uint32_t Now() = 0;  // ms, wraps at 2^32
  virtual void Sleep(uint32_t ms) = 0;
  // Microseconds on the same clock; a millisecond clock answers Now() x 1000.
  virtual uint64_t NowUs() { return uint64_t(Now()) * 1000u; }
  // Sleeps until NowUs() reaches t (a millisecond clock sleeps whole ms).
  virtual void SleepUntilUs(uint64_t t) {
    const uint64_t now = NowUs();
    if (t > now) Sleep(uint32_t((t - now + 999u) / 1000u));
  }
  // A background thread's wait on cv (lock held) until woken() or until ms
  // have passed (ms < 0: no limit). In real time unless a clock says
  // otherwise.
  virtual void WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, int32_t ms,
                       const std::function<bool()>& woken);

 protected:
  ~Clock() = default;
};

// Process-wide clock; nullptr restores the steady clock.
void SetClock(Clock* clock);
uint32_t TimeGetTime();
void SleepMs(uint32_t ms);
// The installed clock in microseconds, and a sleep to a point of it.
uint64_t TimeMicros();
void SleepUntilMicros(uint64_t t);
// A real sleep whatever clock is installed: for background threads, whose
// polling must not move a test's fake time on.
void SleepRealMs(uint32_t ms);
// Milliseconds of the steady clock whatever clock is installed (no wrap):
// for the waits on a display, which a test's fake time must not stretch.
int64_t RealTimeMs();
// Clock::WaitFor of the installed clock: a thread's wait for work, woken by
// whoever gives it work or by the end of its own timer.
void WaitOnClock(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, int32_t ms,
                 const std::function<bool()>& woken);

// Time stands still until Advance; Sleep advances it by the slept amount.
// A timed WaitFor ends when the fake time has passed it (or, since nothing
// else moves it, once this clock is no longer the installed one): a thread
// waiting on it runs only when woken, until the test moves the time on.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(uint32_t start = 1000) : now_(start) {}
  uint32_t Now() override { return now_.load(std::memory_order_acquire); }
  void Sleep(uint32_t ms) override { Advance(ms); }
  void WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, int32_t ms,
               const std::function<bool()>& woken) override;
  void Advance(uint32_t ms) { now_.fetch_add(ms, std::memory_order_acq_rel); }
  void Set(uint32_t t) { now_.store(t, std::memory_order_release); }

 private:
  std::atomic<uint32_t> now_;
};

}  // namespace plat
