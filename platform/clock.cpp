/*
 * Routes the program's time reads, sleeps and timed waits through one replaceable clock, held in
 * an atomic pointer that starts at the steady clock. RealTimeMs and SleepRealMs go round that
 * pointer and stay in real time.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace plat {
namespace {

class SteadyClock final : public Clock {
 public:
  uint32_t Now() override {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // Keeps the low 32 bits, so the value wraps after about 49.7 days; compare times by unsigned
    // subtraction.
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
  }
  void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  uint64_t NowUs() override {
    using namespace std::chrono;
    return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
  }
  void SleepUntilUs(uint64_t t) override {
    // Valid because t counts from the same epoch as NowUs; a time already past returns at once.
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::microseconds(t)));
  }
};

SteadyClock g_steady;
std::atomic<Clock*> g_clock{&g_steady};

}  // namespace

// The pointer is borrowed: an installed clock has to outlive its use by other threads.
void SetClock(Clock* clock) { g_clock.store(clock ? clock : &g_steady, std::memory_order_release); }
uint32_t TimeGetTime() { return g_clock.load(std::memory_order_acquire)->Now(); }
void SleepMs(uint32_t ms) { g_clock.load(std::memory_order_acquire)->Sleep(ms); }
void SleepRealMs(uint32_t ms) { g_steady.Sleep(ms); }

int64_t RealTimeMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
uint64_t TimeMicros() { return g_clock.load(std::memory_order_acquire)->NowUs(); }

void WaitOnClock(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, int32_t ms,
                 const std::function<bool()>& woken) {
  g_clock.load(std::memory_order_acquire)->WaitFor(cv, lock, ms, woken);
}

void Clock::WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, int32_t ms,
                    const std::function<bool()>& woken) {
  if (ms < 0)
    cv.wait(lock, woken);
  else
    cv.wait_for(lock, std::chrono::milliseconds(ms), woken);
}

void FakeClock::WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, int32_t ms,
                        const std::function<bool()>& woken) {
  if (ms < 0) {
    cv.wait(lock, woken);
    return;
  }
  // Advance wakes nobody: look at the time again every real millisecond.
  const uint32_t start = Now();
  // Unsigned subtraction survives the wrap: from 0xFFFFFFF0 to 0x10 is 32 ms. The last test frees
  // a waiter whose clock was replaced.
  while (!woken() && Now() - start < uint32_t(ms) && g_clock.load(std::memory_order_acquire) == this)
    cv.wait_for(lock, std::chrono::milliseconds(1));
}
void SleepUntilMicros(uint64_t t) { g_clock.load(std::memory_order_acquire)->SleepUntilUs(t); }

}  // namespace plat
