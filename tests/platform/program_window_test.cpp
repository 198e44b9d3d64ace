// The wait for a started program's window on a private Xvfb. The test
// plays the program: from its own connection it makes windows and sets
// their _NET_WM_PID at set points of the wait (the wait asks its stop
// callback every few milliseconds, so those points are counted calls).
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/program_window.h"
#include "tests/e2e/silent_display.h"
#include "tests/support/proc.h"

namespace {

constexpr uint32_t kPid = 424242;  // the program's, as far as the wait knows

// DISPLAY for the time of one case.
class DisplayEnv {
 public:
  explicit DisplayEnv(const char* value) {
    if (const char* old = std::getenv("DISPLAY")) old_ = old, had_ = true;
    value ? setenv("DISPLAY", value, 1) : unsetenv("DISPLAY");
  }
  ~DisplayEnv() { had_ ? setenv("DISPLAY", old_.c_str(), 1) : unsetenv("DISPLAY"); }

 private:
  std::string old_;
  bool had_ = false;
};

// The program's side: windows on the root (or in another window, as a
// window manager's frame holds them) and their pid.
class Program {
 public:
  explicit Program(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
    if (!xcb_connection_has_error(c_)) root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  }
  ~Program() { xcb_disconnect(c_); }
  bool ok() const { return root_ != XCB_NONE; }
  xcb_window_t Make(xcb_window_t parent = XCB_NONE) {
    const xcb_window_t w = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, parent == XCB_NONE ? root_ : parent, 0, 0, 64, 64, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    Sync();
    return w;
  }
  void SetPid(xcb_window_t w, uint32_t pid) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, Atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    Sync();
  }

 private:
  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_NONE;
    std::free(r);
    return a;
  }
  void Sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

  xcb_connection_t* c_;
  xcb_window_t root_ = XCB_NONE;
};

const char* Name(plat::ProgramWindow r) {
  switch (r) {
    case plat::ProgramWindow::Appeared: return "appeared";
    case plat::ProgramWindow::Stopped: return "stopped";
    case plat::ProgramWindow::TimedOut: return "timed out";
    case plat::ProgramWindow::NoDisplay: return "no display";
  }
  return "?";
}

TEST(ProgramWindow, ItsWindowEndsTheWaitWhenAndHoweverItComes) {
  bwtest::XServer x;
  ASSERT_TRUE(x.Start(320, 240));
  DisplayEnv env(x.display().c_str());
  // What the program does before the wait (a window it made, or none) and
  // at set asks of the stop callback during it. A pid set at the thirtieth
  // ask on a window the wait has already looked at comes late enough that
  // only its change can tell it.
  using Before = std::function<xcb_window_t(Program&)>;
  using Act = std::function<void(Program&, xcb_window_t&)>;
  struct Step {
    int at;  // the ask at which it runs
    Act act;
  };
  const Before plain = [](Program& p) { return p.Make(); };
  const Act make = [](Program& p, xcb_window_t& w) { w = p.Make(); };
  const Act pid = [](Program& p, xcb_window_t& w) { p.SetPid(w, kPid); };
  const Act both = [](Program& p, xcb_window_t& w) { p.SetPid(w = p.Make(), kPid); };
  // Only a window or the stop callback may end these waits: their bound is
  // one no slow machine reaches and a wait that misses the window runs into.
  // The rows that end at the bound have a short one.
  constexpr int kFar = bwtest::kHangMs, kNear = 1000;
  const struct {
    const char* what;
    Before before;
    std::vector<Step> steps;
    int stopAt;  // the ask that says stop (0: none)
    plat::ProgramWindow result;
    int bound = kFar;
  } cases[] = {
      {"made before", [](Program& p) { xcb_window_t w = p.Make(); p.SetPid(w, kPid); return w; }, {}, 0,
       plat::ProgramWindow::Appeared},
      {"made during, its pid set at once", nullptr, {{3, both}}, 0, plat::ProgramWindow::Appeared},
      {"made during, its pid set later", nullptr, {{3, make}, {30, pid}}, 0, plat::ProgramWindow::Appeared},
      {"made after a hundred polls, its pid set at once", nullptr, {{100, both}}, 0,
       plat::ProgramWindow::Appeared},
      {"made after a hundred polls, its pid set later", nullptr, {{100, make}, {130, pid}}, 0,
       plat::ProgramWindow::Appeared},
      {"made before, its pid set during", plain, {{30, pid}}, 0, plat::ProgramWindow::Appeared},
      {"in a frame, made before", [](Program& p) { xcb_window_t w = p.Make(p.Make()); p.SetPid(w, kPid); return w; },
       {}, 0, plat::ProgramWindow::Appeared},
      {"another program's, then the wait called off",
       [](Program& p) { xcb_window_t w = p.Make(); p.SetPid(w, kPid + 1); return w; },
       {{3, [](Program& p, xcb_window_t&) { p.SetPid(p.Make(), kPid - 1); }}}, 60, plat::ProgramWindow::Stopped},
      {"none, the wait called off", plain, {}, 6, plat::ProgramWindow::Stopped},
      {"none", plain, {}, 0, plat::ProgramWindow::TimedOut, kNear},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Program program(x.display());
    ASSERT_TRUE(program.ok());
    xcb_window_t window = c.before ? c.before(program) : XCB_NONE;
    int asks = 0;
    size_t done = 0;  // steps run
    const plat::ProgramWindow r = plat::AwaitProgramWindow(
        int(kPid),
        [&] {
          ++asks;
          if (done < c.steps.size() && asks == c.steps[done].at) c.steps[done++].act(program, window);
          return asks == c.stopAt;
        },
        c.bound);
    ASSERT_STREQ(Name(r), Name(c.result));
    // Ended once the program had done all it does, not before.
    EXPECT_EQ(done, c.steps.size()) << "ended at ask " << asks;
    if (c.stopAt) EXPECT_EQ(asks, c.stopAt);
  }
}

// Without a display that answers there is nothing to hold: the wait ends
// at once, whatever the program does.
TEST(ProgramWindow, WithoutADisplayThatAnswersThereIsNoWait) {
  bwtest::SilentDisplay silent(false);
  ASSERT_TRUE(silent.ok());
  const struct {
    const char* what;
    const char* display;
  } cases[] = {{"DISPLAY not set", nullptr}, {"empty", ""}, {"silent", silent.display().c_str()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DisplayEnv env(c.display);
    int asks = 0;
    EXPECT_STREQ(Name(plat::AwaitProgramWindow(int(kPid), [&] { return ++asks > 1000000; }, 200)),
                 Name(plat::ProgramWindow::NoDisplay));
    EXPECT_EQ(asks, 0);
  }
}

}  // namespace
