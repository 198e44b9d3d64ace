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
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
  }
  void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  uint64_t NowUs() override {
    using namespace std::chrono;
    return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
  }
  void SleepUntilUs(uint64_t t) override {
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::microseconds(t)));
  }
};

SteadyClock g_steady;
std::atomic<Clock*> g_clock{&g_steady};

}  // namespace

void SetClock(Clock* clock) { g_clock.store(clock ? clock : &g_steady, std::memory_order_release); }
uint32_t TimeGetTime() { return g_clock.load(std::memory_order_acquire)->Now(); }
void SleepMs(uint32_t ms) { g_clock.load(std::memory_order_acquire)->Sleep(ms); }
void SleepRealMs(uint32_t ms) { g_steady.Sleep(ms); }
uint64_t TimeMicros() { return g_clock.load(std::memory_order_acquire)->NowUs(); }
void SleepUntilMicros(uint64_t t) { g_clock.load(std::memory_order_acquire)->SleepUntilUs(t); }

}  // namespace plat
