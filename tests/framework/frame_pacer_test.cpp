// The frame limiter's schedule on a microsecond fake clock.
#include <gtest/gtest.h>

#include <vector>

#include "framework/app.h"
#include "platform/clock.h"

namespace {

// Time moves only by the sleeps and by the work the test says a frame took.
class MicroClock final : public plat::Clock {
 public:
  uint32_t Now() override { return uint32_t(us_ / 1000u); }
  void Sleep(uint32_t ms) override { us_ += uint64_t(ms) * 1000u; }
  uint64_t NowUs() override { return us_; }
  void SleepUntilUs(uint64_t t) override {
    if (t > us_) us_ = t;
  }
  uint64_t us_ = 5000000;
};

struct ClockGuard {
  explicit ClockGuard(plat::Clock* c) { plat::SetClock(c); }
  ~ClockGuard() { plat::SetClock(nullptr); }
};

// Frame ends (the wait's return times) for frames of the given work.
std::vector<uint64_t> Frames(MicroClock& clock, const std::vector<uint64_t>& workUs) {
  FramePacer pacer;
  std::vector<uint64_t> ends;
  for (uint64_t w : workUs) {
    clock.us_ += w;
    pacer.Wait();
    ends.push_back(clock.us_);
  }
  return ends;
}

TEST(FramePacer, DeadlinesAreEvenWhateverTheWorkAndAStallStartsAfresh) {
  MicroClock clock;
  ClockGuard guard(&clock);
  const uint64_t t0 = clock.us_;
  // The first wait starts the schedule from its own call: one period.
  // Then varying work (under a period) ends every frame on its deadline.
  const auto even = Frames(clock, {0, 3000, 12000, 500, 16000, 9000});
  for (size_t i = 0; i < even.size(); ++i) EXPECT_EQ(even[i], t0 + (i + 1) * 1000000u / 60u) << i;

  // Late by less than a period: no sleep, and the next frame catches up to
  // the schedule; late by a period or more: no sleep, a new schedule.
  MicroClock c2;
  ClockGuard g2(&c2);
  const uint64_t s = c2.us_;
  const auto late = Frames(c2, {0, 20000, 1000, 40000, 1000});
  EXPECT_EQ(late[0], s + 16666u);
  EXPECT_EQ(late[1], s + 16666u + 20000u);  // past 33333 by 3.3 ms: no wait
  EXPECT_EQ(late[2], s + 50000u);           // back on the schedule
  EXPECT_EQ(late[3], s + 90000u);           // 56.7 ms late: a new schedule from here
  EXPECT_EQ(late[4], s + 90000u + 16666u);
}

TEST(FramePacer, AMillisecondClockSleepsWholeMillisecondsToEachDeadline) {
  plat::FakeClock clock(1000);
  ClockGuard guard(&clock);
  FramePacer pacer;
  std::vector<uint32_t> ends;
  for (int i = 0; i < 6; ++i) {
    pacer.Wait();
    ends.push_back(clock.Now());
  }
  // 16.7, 33.3, 50, 66.7, 83.3, 100 ms, each rounded up to its millisecond.
  EXPECT_EQ(ends, (std::vector<uint32_t>{1017, 1034, 1050, 1067, 1084, 1100}));
}

}  // namespace
