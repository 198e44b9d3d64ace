// A fake clock installed for the life of the object. The clock itself lives
// for the whole process: threads that outlive a test (the process sound
// manager's cache thread reads the time) may still be inside Now() after the
// test has put the real clock back.
#pragma once
#include <cstdint>

#include "platform/clock.h"

struct ScopedFakeClock {
  explicit ScopedFakeClock(uint32_t start = 100000) : clock(Instance()) {
    clock.Set(start);
    plat::SetClock(&clock);
  }
  ~ScopedFakeClock() { plat::SetClock(nullptr); }
  ScopedFakeClock(const ScopedFakeClock&) = delete;
  ScopedFakeClock& operator=(const ScopedFakeClock&) = delete;

  // Never destroyed.
  static plat::FakeClock& Instance() {
    static plat::FakeClock* c = new plat::FakeClock();
    return *c;
  }
  plat::FakeClock& clock;
};
