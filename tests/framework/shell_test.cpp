// Pure functions of the process shell and the main window, by tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/display_modes.h"
#include "framework/frame_timer.h"
#include "framework/hub_records.h"
#include "framework/wnd_main.h"
#include "platform/clock.h"
#include "platform/display.h"

namespace {

// Installs a fixed display for one test.
class FakeDisplay {
 public:
  // The address passed on is that of the member, taken after the move has filled it, so the list
  // behind it lives as long as this object does.
  FakeDisplay(std::vector<plat::DisplayModeInfo> modes, int32_t w, int32_t h) : modes_(std::move(modes)) {
    plat::SetFakeDisplayModes(&modes_, w, h);
  }
  // Goes back to no fake display, not to the one installed before. With two of these in one scope
  // the later one counts, and neither is in force once the first of them is destroyed.
  ~FakeDisplay() { plat::SetFakeDisplayModes(nullptr); }

 private:
  std::vector<plat::DisplayModeInfo> modes_;
};

// The defaults are a 32-bit mode at 60 Hz, so a table row spells out depth or rate only where the
// case turns on it.
plat::DisplayModeInfo M(int w, int h, int bpp = 32, int hz = 60) { return {w, h, bpp, hz}; }

TEST(CalcAspectRect, LetterboxesByDesktopAspect) {
  struct Case {
    const char* what;
    std::vector<plat::DisplayModeInfo> desktop;
    int gw, gh, mw, mh;
    bool windowed;
    int top, bottom;
  } cases[] = {
      {"windowed: the game size", {M(1024, 768)}, 800, 450, 1024, 768, true, 0, 450},
      {"16:9 on 16:9 fills", {M(1280, 720), M(1920, 1080)}, 1280, 720, 1280, 720, false, 0, 720},
      {"16:9 on 4:3: three quarters, centred", {M(1024, 768), M(1280, 960)}, 1280, 720, 1280, 960,
       false, 120, 840},
      {"largest mode decides, not the first", {M(1920, 1080), M(800, 600)}, 1280, 720, 1920, 1080,
       false, 0, 1080},
      {"no modes: zero height", {}, 1280, 720, 1280, 720, false, 360, 360},
  };
  for (const Case& c : cases) {
    FakeDisplay display(c.desktop, 0, 0);
    // For the 4:3 row, a 16:9 picture 1280 wide is 720 high, which leaves 960 - 720 = 240 lines:
    // 120 above and 120 below, hence 120 to 840. With no modes the height collapses to 0 around
    // the middle line, 720 / 2 = 360.
    gpu::Rect r = CalcAspectRect(c.gw, c.gh, c.mw, c.mh, c.windowed);
    EXPECT_EQ(r.left, 0) << c.what;
    EXPECT_EQ(r.right, c.windowed ? c.gw : c.mw) << c.what;
    EXPECT_EQ(r.top, c.top) << c.what;
    EXPECT_EQ(r.bottom, c.bottom) << c.what;
  }
  // A 0 x 0 game size must not reach an undefined conversion.
  FakeDisplay display({M(1920, 1080)}, 0, 0);
  gpu::Rect r = CalcAspectRect(0, 0, 1920, 1080, false);
  EXPECT_EQ(r.bottom - r.top, 0);
}

TEST(GetDesktopAspect, FirstOfTwoOneSidedLargerModesStays) {
  // 1280x1024 is taller than 1600x900 but narrower, so it does not replace it: the result is 16:9
  // and not 5:4.
  FakeDisplay display({M(1600, 900), M(1280, 1024), M(800, 600, 16)}, 0, 0);
  EXPECT_FLOAT_EQ(GetDesktopAspect(), 1600.0f / 900.0f);
}

TEST(CalcWindowRect, CentresTheClientAreaTruncatingTowardZero) {
  // The desktop size the windowed rows are centred on: (1920 - 1280) / 2 = 320 and (1080 - 720) /
  // 2 = 180. An odd remainder loses its half, 639 / 2 = 319, and a window larger than the desktop
  // gets a negative origin, -80 / 2 = -40.
  FakeDisplay display({M(1920, 1080)}, 1920, 1080);
  struct Case {
    int w, h;
    bool windowed;
    uint32_t style;
    int x, y;
  } cases[] = {
      {1280, 720, true, WS_CAPTION | WS_SYSMENU, 320, 180},
      {1281, 721, true, WS_CAPTION | WS_SYSMENU, 319, 179},
      {1921, 1081, true, WS_CAPTION | WS_SYSMENU, 0, 0},  // -1/2 truncates to 0
      {2000, 1200, true, WS_CAPTION | WS_SYSMENU, -40, -60},
      {1280, 720, false, WS_POPUP, 0, 0},
  };
  for (const Case& c : cases) {
    WindowRect r = CalcWindowRect(c.w, c.h, c.windowed);
    EXPECT_EQ(r.style, c.style) << c.w;
    EXPECT_EQ(r.x, c.x) << c.w;
    EXPECT_EQ(r.y, c.y) << c.w;
    EXPECT_EQ(r.width, c.w);
    EXPECT_EQ(r.height, c.h);
  }
}

TEST(MakeVersionString, FormatsBuildDateAndTime) {
  struct Case {
    const char* date;
    const char* time;
    const char* expect;
  } cases[] = {
      {"Dec 18 2026", "09:24:02", "2026/12/18 09:24:02"},
      {"Jan  5 2027", "00:00:00", "2027/01/ 5 00:00:00"},  // the day keeps its padding
      {"Jun 30 2025", "23:59:59", "2025/06/30 23:59:59"},
      {"Xyz 01 2020", "12:00:00", "2020/12/01 12:00:00"},  // unknown month reads as 12
  };
  for (const Case& c : cases) {
    std::string out;
    // The inputs have the shape of the compiler's __DATE__ and __TIME__, where a day below 10 is
    // padded with a space.
    ASSERT_TRUE(MakeVersionStringFrom(c.date, c.time, &out));
    EXPECT_EQ(out, c.expect);
  }
  EXPECT_FALSE(MakeVersionString(nullptr));
  std::string now;
  ASSERT_TRUE(MakeVersionString(&now));
  // Ten characters of date, a space and eight of time.
  EXPECT_EQ(now.size(), 19u);
  EXPECT_EQ(MakeWindowTitle(), "ブラス・レン [ver." + now + "]");
}

TEST(FrameTimer, RateAndSpeedFactorByFrameTime) {
  // The clock starts away from zero, so a first Tick that measured from 0 would show a frame of
  // 5000 ms instead of 0.
  plat::FakeClock clock(5000);
  plat::SetClock(&clock);
  struct Case {
    uint32_t dt;
    float rate, factor;
  } cases[] = {
      {0, std::numeric_limits<float>::infinity(), 0.0f},
      {16, 62.5f, 0.96f},
      {33, 1000.0f / 33.0f, 60.0f / (1000.0f / 33.0f)},
      {0, std::numeric_limits<float>::infinity(), 0.0f},
  };
  FrameTimer t;
  t.Tick();  // first call: dt 0
  EXPECT_TRUE(std::isinf(t.m_Rate));
  EXPECT_EQ(t.m_SpeedFactor, 0.0f);
  for (const Case& c : cases) {
    clock.Advance(c.dt);
    t.Tick();
    // The rate is 1000 / dt and the factor 60 / rate: 16 ms give 62.5 and 0.96. For dt 0 the rate
    // is infinite and the factor 60 / infinity = 0.
    EXPECT_FLOAT_EQ(t.m_Rate, c.rate) << c.dt;
    EXPECT_FLOAT_EQ(t.m_SpeedFactor, c.factor) << c.dt;
  }
  // Across the counter's wrap the difference is still 16 ms.
  clock.Set(0xFFFFFFF8u);
  // This Tick only moves the last time to just below the wrap. The next one sees 8 - 0xFFFFFFF8,
  // which is 16 in unsigned 32-bit arithmetic.
  t.Tick();
  clock.Set(8);
  t.Tick();
  EXPECT_FLOAT_EQ(t.m_Rate, 62.5f);
  // The fake clock is a local, so it has to be uninstalled before the test returns.
  plat::SetClock(nullptr);
}

TEST(FrameTimer, AverageIsZeroForTheFirstSecondThenClampedTo60) {
  plat::FakeClock clock(100);
  plat::SetClock(&clock);
  FrameTimer t;
  // 10 ms frames: 100 per second, averaged and clamped to 60.
  for (int i = 0; i < 100; ++i) {
    t.Tick();
    t.UpdateAverage();
    if (i < 99) {
      EXPECT_EQ(t.m_AverageRate, 0.0f) << i;
    }
    clock.Advance(10);
  }
  // The clock now stands at 1100, a full 1000 ms after the first Tick, so this is the update that
  // yields an average.
  t.Tick();
  t.UpdateAverage();
  EXPECT_EQ(t.m_AverageRate, 60.0f);
  // 40 ms frames for the next second: 25.
  for (int i = 0; i < 25; ++i) {
    // The clock moves before the Tick here, so the 25th frame lands exactly on 25 * 40 = 1000 ms.
    // The result lies below 60 and shows the average unclamped.
    clock.Advance(40);
    t.Tick();
    t.UpdateAverage();
  }
  EXPECT_FLOAT_EQ(t.m_AverageRate, 25.0f);
  plat::SetClock(nullptr);
}

TEST(DisplayModeList, SortsFiltersAndPicksTheRateNearest60) {
  FakeDisplay display(
      {
          M(1280, 720, 32, 75), M(1280, 1024, 32, 59), M(1024, 768, 32, 70), M(800, 600, 16, 60),
          M(1280, 720, 32, 60), M(1280, 1024, 32, 61), M(1024, 768, 32, 75), M(1280, 720, 16, 60),
          M(640, 480, 32, 0),
      },
      1280, 1024);
  // Built from the installed display on construction, so the display has to come first.
  DisplayModeList list;
  struct Want {
    int w, h, hz;
  } want[] = {{640, 480, 0}, {1024, 768, 70}, {1280, 720, 60}, {1280, 1024, 59}};
  // Nine modes shrink to four: the two 16-bit ones go, and each size keeps one rate. 1280x720
  // takes 60 over 75, 1024x768 takes 70 over 75, and 1280x1024 keeps 59 although 61 is equally
  // near. A rate of 0 does not drop a size that has no other.
  ASSERT_EQ(list.m_Modes.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(list.m_Modes[i].width, want[i].w) << i;
    EXPECT_EQ(list.m_Modes[i].height, want[i].h) << i;
    EXPECT_EQ(list.m_Modes[i].refreshRate, want[i].hz) << i;
  }
  struct Find {
    int w, h;
    int gotW, gotH;  // 0: none
  } finds[] = {{1280, 720, 1280, 720}, {1280, 800, 1280, 1024}, {1000, 700, 1024, 768},
               {1920, 1080, 0, 0},     {800, 600, 1024, 768}};
  for (const Find& f : finds) {
    // Both sides must be large enough: 1280x800 passes over 1280x720 and gets 1280x1024. 800x600
    // exists only in 16 bits, so the answer is 1024x768.
    const DisplayMode* m = list.FindAtLeast(f.w, f.h);
    if (f.gotW == 0) {
      EXPECT_EQ(m, nullptr) << f.w << "x" << f.h;
    } else {
      ASSERT_NE(m, nullptr) << f.w << "x" << f.h;
      EXPECT_EQ(m->width, f.gotW);
      EXPECT_EQ(m->height, f.gotH);
    }
  }
  // No 32-bit mode at all: nothing is found.
  FakeDisplay only16({M(1920, 1080, 16)}, 1920, 1080);
  // Building again must discard the earlier four entries, or the list would not come out empty.
  list.Build();
  EXPECT_TRUE(list.m_Modes.empty());
  EXPECT_EQ(list.FindAtLeast(1, 1), nullptr);
}

TEST(MemStats, FiguresWaitASecondAndSaturate) {
  plat::FakeClock clock(7000);
  plat::SetClock(&clock);
  MemStats stats;
  MemStatsClock mclock;
  // The first call only starts the waiting time. Measured from 0, the 7000 ms on the clock would
  // already have filled the figures.
  UpdateMemStats(&stats, &mclock);
  clock.Advance(1000);  // not more than a second yet
  UpdateMemStats(&stats, &mclock);
  EXPECT_EQ(stats.availPhys, 0u);
  EXPECT_EQ(stats.availVirtual, 0u);
  // 1001 ms since the first call: the wait is over only when more than 1000 ms have passed.
  clock.Advance(1);
  UpdateMemStats(&stats, &mclock);
  // The amount depends on the machine, so only its presence can be checked.
  EXPECT_NE(stats.availPhys, 0u);
  // A 64-bit process has far more than 4 GiB of address space left.
  EXPECT_EQ(stats.availVirtual, 0xFFFFFFFFu);
  plat::SetClock(nullptr);

  struct Case {
    uint64_t in;
    uint32_t out;
  } cases[] = {{0, 0}, {123, 123}, {0xFFFFFFFFull, 0xFFFFFFFFu}, {0x100000000ull, 0xFFFFFFFFu},
               {~0ull, 0xFFFFFFFFu}};
  // 0x100000000 is the first value past 32 bits; a plain cast would turn it into 0.
  for (const Case& c : cases) EXPECT_EQ(SaturateU32(c.in), c.out) << c.in;
}

}  // namespace
