// The real game under a private Xvfb: what a player would see of start-up,
// the running window and its end, and of a start-up that cannot go on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <fstream>
#include <optional>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/e2e/silent_display.h"
#include "tests/support/game_files.h"
#include "tests/support/game_window.h"
#include "tests/support/proc.h"
#include "framework/app.h"
#include "framework/wnd_main.h"
#include "game/game_main.h"
#include "game/save_data.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/signals.h"
#include "platform/text.h"
#include "platform/window.h"
#include "tools/lib/archive_writer.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace {

const char* const kGame = BW_BINARY_DIR "/BrassWren";
constexpr int kWaitMs = bwtest::kHangMs;  // bounds every wait; only a hang reaches it

// An X connection for what the tools here cannot do: read _NET_WM_NAME of
// every top-level window and send the window manager's close request.
// Windows come and go while we look at them: a request about one that has
// just gone is no failure (Xlib's default handler would end the test).
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

class XConn {
 public:
  explicit XConn(const std::string& display) : dpy_(XOpenDisplay(display.c_str())) {
    XSetErrorHandler(IgnoreXError);
  }
  ~XConn() {
    if (dpy_) XCloseDisplay(dpy_);
  }
  bool ok() const { return dpy_ != nullptr; }

  // Top-level windows whose UTF-8 title matches re.
  std::vector<Window> Find(const std::regex& re) {
    std::vector<Window> out;
    Window root = DefaultRootWindow(dpy_), parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy_, root, &root, &parent, &kids, &n)) return out;
    for (unsigned i = 0; i < n; ++i) {
      if (std::regex_search(Title(kids[i]), re)) out.push_back(kids[i]);
    }
    if (kids) XFree(kids);
    return out;
  }

  std::string Title(Window w) {
    Atom name = XInternAtom(dpy_, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(dpy_, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string s;
    if (XGetWindowProperty(dpy_, w, name, 0, 4096, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
      s.assign(reinterpret_cast<char*>(data), count);
      XFree(data);
    }
    return s;
  }

  // What the close box does: WM_PROTOCOLS / WM_DELETE_WINDOW.
  void RequestClose(Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy_, w, False, NoEventMask, &ev);
    XFlush(dpy_);
  }

  // From now on, windows mapped on the root are seen by MappedSince.
  void WatchMaps() {
    XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
    XSync(dpy_, False);
  }
  // Whether a top-level window was mapped since WatchMaps.
  bool MappedSince() {
    XSync(dpy_, False);
    bool mapped = false;
    while (XPending(dpy_)) {
      XEvent ev;
      XNextEvent(dpy_, &ev);
      mapped = mapped || ev.type == MapNotify;
    }
    return mapped;
  }

  // From now on this connection is the window manager: a top-level window
  // is mapped only when it maps it, and here it never does.
  void HoldMaps() {
    XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureRedirectMask);
    XSync(dpy_, False);
  }
  // Whether a window asked to be mapped, since HoldMaps, before the
  // deadline and while going() holds.
  bool WaitMapRequest(long long deadline, const std::function<bool()>& going) {
    for (; bwtest::NowMs() < deadline && going(); bwtest::SleepMs(20)) {
      while (XPending(dpy_)) {
        XEvent ev;
        XNextEvent(dpy_, &ev);
        if (ev.type == MapRequest) return true;
      }
    }
    return false;
  }

 private:
  Display* dpy_;
};

using bwtest::ReadText;

struct GameRun {
  bwtest::XServer x;
  bwtest::TempFolder game, home;
  bwtest::Process proc;
  std::string log;

  // The settings file of this run's home, as the launcher writes it.
  bool WriteSettings(const SettingData& d) {
    std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    bool ok = plat::MakeDirectory(home.path() + "/Documents") && SaveSettingData(d);
    setenv("HOME", oldHome.c_str(), 1);
    return ok;
  }

  // beforeGame runs once the server is up and the game's files are
  // written, before the game starts.
  bool Start(int screenW, int screenH, bool demo, const std::string& audioDriver = "dummy",
             const std::function<bool()>& beforeGame = {}) {
    if (!x.Start(screenW, screenH)) return false;
    if (!plat::MakeDirectory(home.path() + "/Documents")) return false;  // where saves go
    std::string error;
    if (demo ? !bwtest::WriteDemoFolder(game.path(), &error)
             : !bwtest::WriteStartupFiles(game.path())) {
      return false;
    }
    if (beforeGame && !beforeGame()) return false;
    log = game.path() + "/game.log";
    return proc.Start({kGame},
                      {"DISPLAY=" + (displayName.empty() ? x.display() : displayName), "HOME=" + home.path(),
                       "XDG_CONFIG_HOME=" + home.path() + "/.config", "SDL_AUDIODRIVER=" + audioDriver},
                      game.path(), log);
  }

  std::string displayName;  // the game's DISPLAY when not the server's own spelling

  // Waits for a window whose title matches; 0 when none came in time.
  Window WaitWindow(XConn& conn, const std::regex& re) {
    // Polls until the window shows up, the game ends or time runs out.
    long long deadline = bwtest::NowMs() + kWaitMs;
    while (bwtest::NowMs() < deadline && proc.Running()) {
      std::vector<Window> w = conn.Find(re);
      if (!w.empty()) return w.front();
      bwtest::SleepMs(100);
    }
    return 0;
  }

  // xwininfo's text of the window once it is shown, or its last text when
  // the game ends or time runs out first.
  std::string WaitViewable(Window w) {
    std::string info;
    for (long long end = bwtest::NowMs() + kWaitMs; bwtest::NowMs() < end && proc.Running(); bwtest::SleepMs(100)) {
      info = bwtest::RunCapture(x.display(), "xwininfo -id " + std::to_string(w));
      if (info.find("IsViewable") != std::string::npos) break;
    }
    return info;
  }

  // A window whose title matches, come and shown: the game's window once
  // start-up is over, the box once it is up.
  ::testing::AssertionResult WaitShown(const std::regex& re) {
    XConn conn(x.display());
    if (!conn.ok()) return ::testing::AssertionFailure() << "no connection to " << x.display();
    Window w = WaitWindow(conn, re);
    if (w == 0) return ::testing::AssertionFailure() << "no window came\n" << ReadText(log);
    const std::string info = WaitViewable(w);
    if (info.find("IsViewable") == std::string::npos)
      return ::testing::AssertionFailure() << info << ReadText(log);
    return ::testing::AssertionSuccess();
  }
};

// Windowed on a 16:9 screen, and full screen with the letterbox on a 4:3
// one: the window has the mode's size there.
struct WindowCase {
  const char* what;
  bool fullScreen;
  int screenW, screenH;
  const char* width;
  const char* height;
  int band;  // rows of black letterbox band above and below the picture
};

class GameWindowE2e : public ::testing::TestWithParam<WindowCase> {};

TEST_P(GameWindowE2e, TitleFramesAndCloseEndsWithStatus0) {
  const WindowCase& c = GetParam();
  GameRun run;
  SettingData settings;
  InitSettingData(&settings);
  settings.fullScreen = c.fullScreen ? 1 : 0;
  ASSERT_TRUE(run.WriteSettings(settings));
  ASSERT_TRUE(run.Start(c.screenW, c.screenH, true));
  XConn conn(run.x.display());
  ASSERT_TRUE(conn.ok());
  Window w = run.WaitWindow(conn, std::regex("\\[ver\\."));
  ASSERT_NE(w, 0u) << ReadText(run.log);

  // The title as the X side shows it, in UTF-8, found by xdotool too.
  std::string id = std::to_string(w);
  std::string title = bwtest::RunCapture(run.x.display(), "xprop -id " + id + " _NET_WM_NAME");
  // Our literals are the system's CP932 bytes; the X side shows UTF-8.
  std::string expect = plat::Cp932ToUtf8("= \"ブラス・レン ") +
                       "\\[ver\\.\\d{4}/\\d{2}/[ \\d]\\d \\d{2}:\\d{2}:\\d{2}\\]\"";
  EXPECT_TRUE(std::regex_search(title, std::regex(expect))) << title;
  std::string found = bwtest::RunCapture(run.x.display(), "xdotool search --name 'ver\\.'");
  EXPECT_NE(found.find(id), std::string::npos) << found;

  // Mapped at the game size (the mode's in full screen).
  // The window is made hidden and shown once start-up has finished.
  std::string info;
  long long deadline = bwtest::NowMs() + kWaitMs;
  do {
    info = bwtest::RunCapture(run.x.display(), "xwininfo -id " + id);
    if (info.find("IsViewable") != std::string::npos) break;
    bwtest::SleepMs(100);
  } while (bwtest::NowMs() < deadline && run.proc.Running());
  EXPECT_NE(info.find("IsViewable"), std::string::npos) << info;
  EXPECT_NE(info.find(std::string("Width: ") + c.width + "\n"), std::string::npos) << info;
  EXPECT_NE(info.find(std::string("Height: ") + c.height + "\n"), std::string::npos) << info;
  // Frames are drawn and presented: the demo's logo shows up in the window.
  std::string maxima;
  deadline = bwtest::NowMs() + kWaitMs;
  do {
    bwtest::SleepMs(200);
    maxima = bwtest::RunCapture(run.x.display(),
                                "import -window " + id + " -format '%[fx:maxima]' info:");
  } while ((maxima.empty() || maxima == "0") && bwtest::NowMs() < deadline && run.proc.Running());
  EXPECT_NE(maxima, "0") << "the window stayed black\n" << ReadText(run.log);
  if (c.band > 0) {
    // A 16:9 picture on a 4:3 mode: black bands above and below it.
    std::string crop = std::string(c.width) + "x" + std::to_string(c.band);
    for (const std::string& at : {std::string("+0+0"), "+0+" + std::to_string(960 - c.band)}) {
      std::string band = bwtest::RunCapture(
          run.x.display(),
          "import -window " + id + " -crop " + crop + at + " -format '%[fx:maxima]' info:");
      EXPECT_EQ(band, "0") << "band at " << at;
    }
  }
  EXPECT_TRUE(run.proc.Running()) << ReadText(run.log);

  conn.RequestClose(w);
  EXPECT_EQ(run.proc.Wait(kWaitMs), 0) << ReadText(run.log);
}

INSTANTIATE_TEST_SUITE_P(Modes, GameWindowE2e,
                         ::testing::Values(WindowCase{"windowed", false, 1920, 1080, "1280", "720", 0},
                                           WindowCase{"fullscreen", true, 1280, 960, "1280", "960", 120}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(GameE2e, NoModeForTheSizeShowsErrorBoxesThenStatus1) {
  GameRun run;
  // No display mode covers the 1280 x 720 of the default settings.
  ASSERT_TRUE(run.Start(1024, 768, false));
  XConn conn(run.x.display());
  ASSERT_TRUE(conn.ok());
  const char* texts[] = {"グラフィックカード・モニタ・モニタ設定のいずれかが基準を満たしていません",
                         "初期化失敗!!"};
  for (const char* text : texts) {
    // Each text is logged just before its box is shown, and the one before
    // is gone by then (the window id may come back for the next box).
    std::string utf8 = plat::Cp932ToUtf8(text);
    long long deadline = bwtest::NowMs() + kWaitMs;
    while (ReadText(run.log).find(utf8) == std::string::npos && bwtest::NowMs() < deadline &&
           run.proc.Running()) {
      bwtest::SleepMs(50);
    }
    ASSERT_NE(ReadText(run.log).find(utf8), std::string::npos) << ReadText(run.log);
    Window box = run.WaitWindow(conn, std::regex("^Error!!$"));
    ASSERT_NE(box, 0u) << ReadText(run.log);
    bwtest::RunCapture(run.x.display(), "xdotool key --window " + std::to_string(box) + " Return");
  }
  EXPECT_EQ(run.proc.Wait(kWaitMs), 1) << ReadText(run.log);
}

// A termination request while an error box is up ends the box and then the
// game, as it would without the box: no box is left on the screen and no
// later box comes up. The start-up's box (no mode covers the picture size)
// and the game-data load's, with the game's window shown (the stage file
// missing).
struct BoxSignalCase {
  const char* what;
  bool stageFile;
  int sig;
};

class BoxSignalE2e : public ::testing::TestWithParam<BoxSignalCase> {};

TEST_P(BoxSignalE2e, ATerminationRequestEndsTheBoxAndTheGame) {
  const BoxSignalCase& c = GetParam();
  GameRun run;
  if (c.stageFile) {
    ASSERT_TRUE(run.Start(1280, 720, false, "dummy", [&] {
      return unlink((run.game.path() + "/ArcFiles/STGData/stg/BrassWren.stg").c_str()) == 0;
    }));
  } else {
    ASSERT_TRUE(run.Start(1024, 768, false));  // no mode covers 1280 x 720
  }
  XConn conn(run.x.display());
  ASSERT_TRUE(conn.ok());
  ASSERT_NE(run.WaitWindow(conn, std::regex("^Error!!$")), 0u) << ReadText(run.log);
  run.proc.Signal(c.sig);
  EXPECT_EQ(run.proc.Wait(kWaitMs), 1) << ReadText(run.log);
  // The box's own process went with it.
  long long deadline = bwtest::NowMs() + kWaitMs;
  while (!conn.Find(std::regex("^Error!!$")).empty() && bwtest::NowMs() < deadline) bwtest::SleepMs(100);
  EXPECT_TRUE(conn.Find(std::regex("^Error!!$")).empty());
  const std::string text = ReadText(run.log);
  EXPECT_EQ(text.find("did not end within"), std::string::npos) << text;
  if (c.stageFile) {
    const std::string box = plat::Cp932ToUtf8("[Error!!] 'ArcFiles\\STGData\\stg\\BrassWren.stg'ファイルがありません");
    EXPECT_NE(text.find(box), std::string::npos) << text;
    EXPECT_EQ(text.find("[Error!!]", text.find(box) + 1), std::string::npos) << "a later box came\n" << text;
  } else {
    // The start-up's last message is on stderr, with no box for it.
    EXPECT_NE(text.find(plat::Cp932ToUtf8("[Error!!] 初期化失敗!!")), std::string::npos) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, BoxSignalE2e,
                         ::testing::Values(BoxSignalCase{"StartUpSIGTERM", false, SIGTERM},
                                           BoxSignalCase{"StartUpSIGINT", false, SIGINT},
                                           BoxSignalCase{"StageFileSIGTERM", true, SIGTERM},
                                           BoxSignalCase{"StageFileSIGINT", true, SIGINT}),
                         [](const auto& info) { return std::string(info.param.what); });

// The display mode of the screen's one output, "WxH", or "" (XRandR).
std::string CurrentMode(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return "";
  std::string mode;
  if (XRRScreenResources* r = XRRGetScreenResourcesCurrent(d, DefaultRootWindow(d))) {
    if (r->ncrtc > 0) {
      if (XRRCrtcInfo* c = XRRGetCrtcInfo(d, r, r->crtcs[0])) {
        if (c->mode) mode = std::to_string(c->width) + "x" + std::to_string(c->height);
        XRRFreeCrtcInfo(c);
      }
    }
    XRRFreeScreenResources(r);
  }
  XCloseDisplay(d);
  return mode;
}

// Gives the screen's output a second mode of w x h besides its own.
bool AddMode(const std::string& display, unsigned w, unsigned h) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  bool ok = false;
  if (XRRScreenResources* r = XRRGetScreenResources(d, DefaultRootWindow(d))) {
    if (r->noutput > 0) {
      std::string name = std::to_string(w) + "x" + std::to_string(h);
      XRRModeInfo m{};
      m.width = w;
      m.height = h;
      m.hTotal = w + 160;
      m.vTotal = h + 30;
      m.dotClock = 60ul * m.hTotal * m.vTotal;  // 60 Hz
      m.hSyncStart = w + 48;
      m.hSyncEnd = w + 80;
      m.vSyncStart = h + 3;
      m.vSyncEnd = h + 8;
      m.name = name.data();
      m.nameLength = unsigned(name.size());
      RRMode id = XRRCreateMode(d, DefaultRootWindow(d), &m);
      XRRAddOutputMode(d, r->outputs[0], id);
      XSync(d, False);
      ok = id != 0;
    }
    XRRFreeScreenResources(r);
  }
  XCloseDisplay(d);
  return ok;
}

// Full screen in a mode other than the desktop's, then the end of the game
// through its flow (Esc in the logo or the opening): the window goes down
// with the process and the desktop is in its own mode again.
TEST(GameE2e, FullScreenExitGivesTheDesktopItsModeBack) {
  GameRun run;
  SettingData settings;
  InitSettingData(&settings);
  settings.fullScreen = 1;
  ASSERT_TRUE(run.WriteSettings(settings));
  ASSERT_TRUE(run.Start(1920, 1080, true, "dummy", [&] { return AddMode(run.x.display(), 1280, 720); }));
  bwtest::GameWindow win(&run.x, &run.proc, run.game.path());
  ASSERT_TRUE(win.Find(kWaitMs)) << ReadText(run.log);
  std::string mode;
  for (long long end = bwtest::NowMs() + kWaitMs; bwtest::NowMs() < end && run.proc.Running(); bwtest::SleepMs(100)) {
    mode = CurrentMode(run.x.display());
    if (mode == "1280x720") break;
  }
  ASSERT_EQ(mode, "1280x720") << "the game did not take the mode\n" << ReadText(run.log);
  EXPECT_EQ(win.EscapeAndWait(), 0) << ReadText(run.log);
  EXPECT_EQ(CurrentMode(run.x.display()), "1920x1080") << ReadText(run.log);
}

// A display that goes away under the game (a log-out, a server that dies)
// ends it, with one line on stderr that names the display: while it runs,
// and while an error box is up (SDL shows the box from a child process of
// the game). Nothing waits on the dead connection, no process is left.
struct LostDisplayCase {
  const char* what;
  int screenW, screenH;  // 1024 x 768: no mode for 1280 x 720, a box at start-up
  const char* window;    // what is on the screen when the server goes
  int zeros = 0;         // spelled with this many zeros before the display's number
};

class LostDisplayE2e : public ::testing::TestWithParam<LostDisplayCase> {};

TEST_P(LostDisplayE2e, TheGameEndsAndSaysWhichDisplayWentAway) {
  const LostDisplayCase& c = GetParam();
  GameRun run;
  ASSERT_TRUE(run.Start(c.screenW, c.screenH, false, "dummy", [&] {
    if (c.zeros) run.displayName = ":" + std::string(size_t(c.zeros), '0') + run.x.display().substr(1);
    return true;
  }));
  ASSERT_TRUE(run.WaitShown(std::regex(c.window)));
  const std::string display = run.displayName.empty() ? run.x.display() : run.displayName;
  run.x.Stop();
  EXPECT_EQ(run.proc.Wait(kWaitMs), 1) << ReadText(run.log);
  // The line ends the log: no later box is tried (its own connection could
  // reach another server that has taken the display's number since).
  // A line too long for its buffer is cut there, and nothing past it is written.
  const std::string lost =
      ("BrassWren: the connection to the display " + display + " is lost; ending\n").substr(0, 511);
  const std::string text = ReadText(run.log);
  ASSERT_NE(text.find(lost), std::string::npos) << text;
  EXPECT_EQ(text.find(lost) + lost.size(), text.size()) << text;
}

INSTANTIATE_TEST_SUITE_P(Screens, LostDisplayE2e,
                         ::testing::Values(LostDisplayCase{"Playing", 1280, 720, "\\[ver\\."},
                                           LostDisplayCase{"PlayingOnALongName", 1280, 720, "\\[ver\\.", 470},
                                           LostDisplayCase{"ErrorBox", 1024, 768, "^Error!!$"}),
                         [](const auto& info) { return std::string(info.param.what); });

// The game gives up on such a display within a time, says so under its
// start-up message and ends with status 1; a termination request while it
// connects (to a server that hangs after its first answer) ends it by the
// signal once the grace has run out, saying it was starting.
class SilentDisplayE2e : public ::testing::TestWithParam<int> {};

TEST_P(SilentDisplayE2e, TheGameDoesNotWaitForEver) {
  const int sig = GetParam();
  bwtest::SilentDisplay silent(sig != 0);
  ASSERT_TRUE(silent.ok());
  bwtest::TempFolder game, home;
  ASSERT_TRUE(bwtest::WriteStartupFiles(game.path()));
  ASSERT_TRUE(plat::MakeDirectory(home.path() + "/Documents"));
  const std::string log = game.path() + "/game.log";
  bwtest::Process proc;
  ASSERT_TRUE(proc.Start({kGame},
                         {"DISPLAY=" + silent.display(), "HOME=" + home.path(),
                          "XDG_CONFIG_HOME=" + home.path() + "/.config", "SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER="},
                         game.path(), log));
  if (sig == 0) {
    EXPECT_EQ(proc.Wait(kWaitMs), 1) << ReadText(log);
    EXPECT_NE(ReadText(log).find(plat::Cp932ToUtf8("[Error!!] グラフィックカード・モニタ・モニタ設定のいずれかが基準を満たしていません\n") +
                                 "video: the display " + silent.display() + " does not answer\n"),
              std::string::npos)
        << ReadText(log);
    return;
  }
  // The second connection is Xlib's, which waits on the setup's answer.
  for (long long end = bwtest::NowMs() + kWaitMs; bwtest::NowMs() < end && silent.connections() < 2;)
    bwtest::SleepMs(10);
  ASSERT_GE(silent.connections(), 2) << ReadText(log);
  bwtest::SleepMs(200);
  ASSERT_TRUE(proc.Signal(sig)) << ReadText(log);
  EXPECT_EQ(proc.Wait(kWaitMs), bwtest::BySignal(sig)) << ReadText(log);
  EXPECT_NE(ReadText(log).find(std::string("BrassWren: ") + (sig == SIGTERM ? "SIGTERM" : "SIGINT") +
                               ", and the game did not end within 3 s (it was starting): ending now\n"),
            std::string::npos)
      << ReadText(log);
}

INSTANTIATE_TEST_SUITE_P(Requests, SilentDisplayE2e, ::testing::Values(0, SIGTERM, SIGINT), [](const auto& info) {
  return info.param == 0 ? "None" : info.param == SIGTERM ? "SIGTERM" : "SIGINT";
});

// A termination request in play ends the game as its close box does
// (status 0); with the server stopped (a hung display), the game cannot
// end by itself and ends by the signal a few seconds later, saying it was
// in play. The server is stopped once the demo's logo is on the screen: a
// stop as soon as the window is shown can find the game still starting.
// The close box's end is the least game folder's (the demo's shut-down can
// take longer than the grace on a busy machine).
struct RequestCase {
  const char* what;
  int sig;
  bool stopServer;
};

class RequestInPlayE2e : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestInPlayE2e, TheGameEnds) {
  const RequestCase& c = GetParam();
  GameRun run;
  ASSERT_TRUE(run.Start(1280, 720, c.stopServer));
  if (c.stopServer) {
    bwtest::GameWindow win(&run.x, &run.proc, run.game.path());
    ASSERT_TRUE(win.Find(kWaitMs)) << ReadText(run.log);
    bwtest::WindowShot shot;
    ASSERT_TRUE(win.WaitFor(bwtest::DemoLogo, &shot, kWaitMs)) << ReadText(run.log);
    run.x.Signal(SIGSTOP);
    bwtest::SleepMs(300);  // the game's next request waits on it
  } else {
    ASSERT_TRUE(run.WaitShown(std::regex("\\[ver\\.")));
  }
  run.proc.Signal(c.sig);
  const int status = run.proc.Wait(kWaitMs);
  if (c.stopServer) run.x.Signal(SIGCONT);
  const std::string log = ReadText(run.log);
  const std::string late = "and the game did not end within 3 s (it was in play): ending now\n";
  if (c.stopServer) {
    EXPECT_EQ(status, bwtest::BySignal(c.sig)) << log;
    EXPECT_NE(log.find(std::string("BrassWren: ") + (c.sig == SIGTERM ? "SIGTERM" : "SIGINT") + ", " + late),
              std::string::npos)
        << log;
  } else {
    EXPECT_EQ(status, 0) << log;
    EXPECT_EQ(log.find("did not end within"), std::string::npos) << log;
  }
}

INSTANTIATE_TEST_SUITE_P(Requests, RequestInPlayE2e,
                         ::testing::Values(RequestCase{"SIGTERM", SIGTERM, false},
                                           RequestCase{"SIGTERMServerStopped", SIGTERM, true},
                                           RequestCase{"SIGINTServerStopped", SIGINT, true}),
                         [](const auto& info) { return std::string(info.param.what); });

// A mount of many seconds: names of one archive of half a million entries
// (slow00.arc, slow01.arc, ...), before the game's own (renamed zz.arc).
bool WriteSlowMount(const std::string& game, int names) {
  std::string error;
  if (!bwtest::WriteDemoFolder(game, &error)) return false;
  if (rename((game + "/ArcFiles/BrassWren.arc").c_str(), (game + "/ArcFiles/zz.arc").c_str()) != 0) return false;
  std::vector<tools::ArcFile> files(500000);
  for (size_t i = 0; i < files.size(); ++i) files[i].name = "slow\\" + std::to_string(i);
  if (!tools::WriteArchiveFile(game + "/ArcFiles/slow00.arc", files)) return false;
  for (int i = 1; i < names; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/ArcFiles/slow%02d.arc", i);
    if (symlink("slow00.arc", (game + name).c_str()) != 0) return false;
  }
  return true;
}

// The game in its folder on x's display, with a home of its own and no
// sound device; its output to log.
bool StartGame(bwtest::Process& proc, const bwtest::XServer& x, const std::string& game, const std::string& home,
               const std::string& log) {
  return proc.Start({kGame},
                    {"DISPLAY=" + x.display(), "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                     "SDL_AUDIODRIVER=dummy"},
                    game, log);
}

// One test of this program (a child that is the game itself), as StartGame
// starts the game; more: variables of its own.
bool StartGameChild(bwtest::Process& child, const std::string& test, const bwtest::XServer& x,
                    const std::string& game, const std::string& home, const std::string& log,
                    const std::vector<std::string>& more = {}) {
  std::vector<std::string> env = {"BW_GAME_CHILD=1", "DISPLAY=" + x.display(), "HOME=" + home,
                                  "XDG_CONFIG_HOME=" + home + "/.config", "SDL_AUDIODRIVER=dummy",
                                  "GTEST_TOTAL_SHARDS=1", "GTEST_SHARD_INDEX=0"};
  env.insert(env.end(), more.begin(), more.end());
  return child.Start({bwtest::SelfPath(), "--gtest_also_run_disabled_tests", "--gtest_filter=" + test}, env, game,
                     log);
}

// Waits until the log holds text; false when the game ends or time runs out first.
bool WaitForLine(bwtest::Process& proc, const std::string& log, const std::string& text) {
  for (long long end = bwtest::NowMs() + kWaitMs; bwtest::NowMs() < end && proc.Running(); bwtest::SleepMs(20))
    if (ReadText(log).find(text) != std::string::npos) return true;
  return ReadText(log).find(text) != std::string::npos;
}

// A termination request while the game mounts its archives stops the
// mount and the start-up (its window is never shown), and the game ends as
// by its close box: status 0, no start-up error for the data it did not
// mount and no late line, before the last archive is mounted.
TEST(GameE2e, ATerminationRequestInALongMountEndsTheGameAsItsCloseBox) {
  bwtest::XServer x;
  bwtest::TempFolder game, home;
  ASSERT_TRUE(x.Start(1280, 720));
  XConn conn(x.display());
  ASSERT_TRUE(conn.ok());
  conn.WatchMaps();
  constexpr int kNames = 20;
  ASSERT_TRUE(WriteSlowMount(game.path(), kNames));
  ASSERT_TRUE(plat::MakeDirectory(home.path() + "/Documents"));
  const std::string log = game.path() + "/game.log";
  bwtest::Process proc;
  ASSERT_TRUE(StartGame(proc, x, game.path(), home.path(), log));
  // The second archive's mount has begun: the display is connected, and
  // most of the mount is still to come.
  ASSERT_TRUE(WaitForLine(proc, log, "slow01.arc")) << ReadText(log);
  ASSERT_TRUE(proc.Signal(SIGTERM)) << ReadText(log);
  EXPECT_EQ(proc.Wait(kWaitMs), 0) << ReadText(log);
  const std::string text = ReadText(log);
  EXPECT_EQ(text.find("did not end within"), std::string::npos) << text;
  EXPECT_EQ(text.find("[Error!!]"), std::string::npos) << text;
  EXPECT_EQ(text.find("slow" + std::to_string(kNames - 1) + ".arc"), std::string::npos) << text;
  EXPECT_FALSE(conn.MappedSince()) << "the start-up went on to show its window";
}

// One request ends the game wherever it is, also when the display stopped
// answering outside the frame loop (the server stopped with SIGSTOP): by
// the signal, 3 s after the request, with one line that says what the game
// was doing. After the mount the server is stopped once the game asks for
// its window to be shown (this test holds the map as a window manager
// would), so the game is still starting whatever the machine's speed. A
// display that went away while starting is said as such, a request after
// it or not. A box of the game data's load (its stage file missing) is up
// with the game's window shown; a second request, taken once the first has
// ended the box, ends the game at once by its own signal.
struct StoppedCase {
  const char* what;
  enum { kInMount, kAfterMount, kInBox, kInStageBox, kKilledInMount } when;
  int status;              // 0: ended by the last request's signal
  const char* lateIn;      // what the late line says the game was doing (a regex); null: no late line
  int second = 0;          // a second request's signal, or 0
};

// The processes pid has started that have not been reaped.
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::istringstream in(ReadText(task.path().string() + "/children"));
    for (pid_t c; in >> c;) children.push_back(c);
  }
  return children;
}

class OneRequestE2e : public ::testing::TestWithParam<StoppedCase> {};

TEST_P(OneRequestE2e, EndsTheGameWherever) {
  const StoppedCase& c = GetParam();
  bwtest::XServer x;
  bwtest::TempFolder game, home;
  const bool box = c.when == StoppedCase::kInBox || c.when == StoppedCase::kInStageBox;
  ASSERT_TRUE(x.Start(1280, 720));
  if (c.when == StoppedCase::kInStageBox) {
    ASSERT_TRUE(bwtest::WriteStartupFiles(game.path()));
    ASSERT_EQ(unlink((game.path() + "/ArcFiles/STGData/stg/BrassWren.stg").c_str()), 0);
  } else if (box) {
    // A font image that is there but cannot be read: the start-up's box,
    // with the game's window made.
    ASSERT_TRUE(bwtest::WriteStartupFiles(game.path()));
    ASSERT_EQ(truncate((game.path() + "/ArcFiles/STGData/texture/font.psd").c_str(), 10), 0);
  } else if (c.when == StoppedCase::kAfterMount) {
    // The demo's own archive: a long mount would only put the stop off.
    std::string error;
    ASSERT_TRUE(bwtest::WriteDemoFolder(game.path(), &error)) << error;
  } else {
    ASSERT_TRUE(WriteSlowMount(game.path(), 6));
  }
  ASSERT_TRUE(plat::MakeDirectory(home.path() + "/Documents"));
  std::optional<XConn> wm;
  if (c.when == StoppedCase::kAfterMount) {
    wm.emplace(x.display());
    ASSERT_TRUE(wm->ok());
    wm->HoldMaps();
  }
  // The server runs again before that connection's close, which waits on it.
  struct Resume {
    bwtest::XServer* x;
    ~Resume() { x->Signal(SIGCONT); }
  } resume{&x};
  const std::string log = game.path() + "/game.log";
  bwtest::Process proc;
  ASSERT_TRUE(StartGame(proc, x, game.path(), home.path(), log));
  switch (c.when) {
    case StoppedCase::kInMount:
      ASSERT_TRUE(WaitForLine(proc, log, "slow00.arc")) << ReadText(log);
      ASSERT_TRUE(x.Signal(SIGSTOP));
      bwtest::SleepMs(300);
      break;
    case StoppedCase::kAfterMount:
      ASSERT_TRUE(wm->WaitMapRequest(bwtest::NowMs() + kWaitMs, [&] { return proc.Running(); })) << ReadText(log);
      ASSERT_NE(ReadText(log).find("BrassWren.arc"), std::string::npos) << ReadText(log);
      ASSERT_TRUE(x.Signal(SIGSTOP));
      bwtest::SleepMs(300);
      break;
    case StoppedCase::kInBox:
    case StoppedCase::kInStageBox: {
      {
        // Closed before the server stops: its close waits on the server.
        XConn conn(x.display());
        ASSERT_TRUE(conn.ok());
        bool up = false;
        for (long long end = bwtest::NowMs() + kWaitMs; !up && bwtest::NowMs() < end && proc.Running(); bwtest::SleepMs(50))
          up = !conn.Find(std::regex("^Error!!$")).empty();
        ASSERT_TRUE(up) << ReadText(log);
      }
      ASSERT_TRUE(x.Signal(SIGSTOP));
      bwtest::SleepMs(300);
      break;
    }
    case StoppedCase::kKilledInMount:
      ASSERT_TRUE(WaitForLine(proc, log, "slow00.arc")) << ReadText(log);
      x.Stop();
      bwtest::SleepMs(300);
      break;
  }
  ASSERT_TRUE(proc.Signal(SIGTERM)) << ReadText(log);
  if (c.second) {
    // The first request has ended the box's own process.
    bool ended = false;
    for (long long end = bwtest::NowMs() + kWaitMs; !ended && bwtest::NowMs() < end && proc.Running(); bwtest::SleepMs(20))
      ended = ChildrenOf(proc.pid()).empty();
    ASSERT_TRUE(ended) << "the box's process outlived the request\n" << ReadText(log);
    ASSERT_TRUE(proc.Signal(c.second)) << ReadText(log);
  }
  const int status = proc.Wait(kWaitMs);
  x.Signal(SIGCONT);
  const std::string text = ReadText(log);
  EXPECT_EQ(status, c.status ? c.status : bwtest::BySignal(c.second ? c.second : SIGTERM)) << text;
  if (c.lateIn) {
    EXPECT_TRUE(std::regex_search(text, std::regex(std::string("BrassWren: SIGTERM, and the game did not end within 3 s \\(it was ") +
                                                     c.lateIn + "\\): ending now\n$")))
        << text;
  } else {
    EXPECT_EQ(text.find("did not end within"), std::string::npos) << text;
  }
  if (c.when == StoppedCase::kKilledInMount) {
    const std::string lost = "BrassWren: the connection to the display " + x.display() + " is lost; ending\n";
    ASSERT_NE(text.find(lost), std::string::npos) << text;
    EXPECT_EQ(text.find(lost) + lost.size(), text.size()) << text;
  }
  // The mount stopped: the rest was not mounted.
  if (c.when == StoppedCase::kInMount || c.when == StoppedCase::kKilledInMount) {
    EXPECT_EQ(text.find("zz.arc"), std::string::npos) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    ServerStopped, OneRequestE2e,
    ::testing::Values(StoppedCase{"InTheMount", StoppedCase::kInMount, 0, "shutting down"},
                      StoppedCase{"AfterTheMount", StoppedCase::kAfterMount, 0, "starting"},
                      StoppedCase{"InAnErrorBox", StoppedCase::kInBox, 0, "shutting down"},
                      StoppedCase{"InTheStageFilesBox", StoppedCase::kInStageBox, 0, "showing a message box"},
                      StoppedCase{"InTheStageFilesBoxTwice", StoppedCase::kInStageBox, 0, nullptr, SIGINT},
                      StoppedCase{"ServerKilledInTheMount", StoppedCase::kKilledInMount, 1, nullptr}),
    [](const auto& info) { return std::string(info.param.what); });

// A request taken before the first frame stops the game-data load there:
// the frame ends the game as its close box does (no message, status 0),
// and the request's grace is not put off by it.
TEST(GameE2e, ARequestBeforeTheFirstFrameStopsTheDataLoad) {
  bwtest::XServer x;
  bwtest::TempFolder game, home;
  ASSERT_TRUE(x.Start(1280, 720));
  ASSERT_TRUE(bwtest::WriteStartupFiles(game.path()));
  ASSERT_TRUE(plat::MakeDirectory(home.path() + "/Documents"));
  const std::string log = game.path() + "/child.log";
  bwtest::Process child;
  ASSERT_TRUE(StartGameChild(child, "GameE2e.DISABLED_RequestBeforeTheFirstFrame", x, game.path(), home.path(), log));
  EXPECT_EQ(child.Wait(kWaitMs), 0) << ReadText(log);
  EXPECT_EQ(ReadText(log).find("[Error!!]"), std::string::npos) << ReadText(log);
}

TEST(GameE2e, DISABLED_RequestBeforeTheFirstFrame) {
  if (!getenv("BW_GAME_CHILD")) GTEST_SKIP() << "run by ARequestBeforeTheFirstFrameStopsTheDataLoad";
  plat::InstallGameSignalHandlers();
  ASSERT_TRUE(InitApplication());
  raise(SIGTERM);
  Game_Main* game = GetGameMain();
  EXPECT_FALSE(game->RunFrame()) << "the data load went on";
  EXPECT_EQ(game->InfoChara, nullptr);
  EXPECT_EQ(game->ExitStatus, 0);
  EXPECT_GT(alarm(0), 0u) << "no grace after the load";
  ShutdownThreads();
}

// The shut-down after the frame loop, held up (here by the music's track
// thread, whose wait for work never ends, so that it cannot be stopped):
// the request's grace ends it, and its line says the game was shutting
// down.
TEST(GameE2e, AShutDownThatIsHeldUpIsEndedAndSaidAsSuch) {
  bwtest::XServer x;
  bwtest::TempFolder game, home;
  ASSERT_TRUE(x.Start(1280, 720));
  std::string error;
  ASSERT_TRUE(bwtest::WriteDemoFolder(game.path(), &error)) << error;
  ASSERT_TRUE(plat::MakeDirectory(home.path() + "/Documents"));
  const std::string log = game.path() + "/child.log";
  bwtest::Process child;
  ASSERT_TRUE(StartGameChild(child, "GameE2e.DISABLED_ShutDownHeldUp", x, game.path(), home.path(), log));
  EXPECT_EQ(child.Wait(kWaitMs), bwtest::BySignal(SIGTERM)) << ReadText(log);
  const std::string self = bwtest::SelfPath();
  EXPECT_NE(ReadText(log).find(self.substr(self.rfind('/') + 1) +
                               ": SIGTERM, and the game did not end within 3 s (it was shutting down): ending now\n"),
            std::string::npos)
      << ReadText(log);
}

// Real time, but a wait for work that nothing ends.
class StuckWaitClock final : public plat::Clock {
 public:
  uint32_t Now() override { return uint32_t(bwtest::NowMs()); }
  void Sleep(uint32_t ms) override { bwtest::SleepMs(int(ms)); }
  void WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, int32_t,
               const std::function<bool()>&) override {
    cv.wait(lock, [] { return false; });
  }
};

TEST(GameE2e, DISABLED_ShutDownHeldUp) {
  if (!getenv("BW_GAME_CHILD")) GTEST_SKIP() << "run by AShutDownThatIsHeldUpIsEndedAndSaidAsSuch";
  plat::InstallGameSignalHandlers();
  ASSERT_TRUE(InitApplication());
  // Through the data load to the logo, with the opening's music playing.
  Game_Main* game = GetGameMain();
  for (int i = 0; i < 5000 && game->State < 3; ++i) {
    plat::Msg msg{};
    while (plat::PeekMessage(&msg)) plat::DispatchMessage(msg);
    ASSERT_TRUE(game->RunFrame());
    plat::SleepMs(1);
  }
  ASSERT_GE(game->State, 3);
  static StuckWaitClock stuck;
  plat::SetClock(&stuck);
  bwtest::SleepMs(300);  // the track's wait begun before the clock has ended
  raise(SIGTERM);
  RunMessageLoop();
  std::printf("the shut-down went on\n");
}

// A hold-up inside one of the start-up's phases, with the request taken
// there: the grace ends the game by the signal, and its line names that
// phase. The game runs in a child of this test program, held up at one
// point: its standard output (the diagnostics' stream) never returns from
// the write of one line, the mount's header of the first archive or the
// loader's line for the stage file the data load waits for (missing here);
// or the server is stopped once the window is shown, and the request comes
// once the first frame waits on it (its clears' present, before the data
// load).
struct HeldUpCase {
  const char* what;
  const char* heldAt;  // the line whose write holds up; "": the server is stopped
  bool stage;          // the stage file is there
  const char* phase;
};

class HeldUpE2e : public ::testing::TestWithParam<HeldUpCase> {};

TEST_P(HeldUpE2e, TheLateLineSaysWhereTheGameWas) {
  const HeldUpCase& c = GetParam();
  bwtest::XServer x;
  bwtest::TempFolder game, home;
  ASSERT_TRUE(x.Start(1280, 720));
  ASSERT_TRUE(bwtest::WriteStartupFiles(game.path()));
  ASSERT_TRUE(tools::WriteArchiveFile(game.path() + "/ArcFiles/BrassWren.arc", {{"ArcFiles\\readme.txt", {'h', 'i'}}}));
  if (!c.stage) {
    ASSERT_EQ(unlink((game.path() + "/ArcFiles/STGData/stg/BrassWren.stg").c_str()), 0);
  }
  ASSERT_TRUE(plat::MakeDirectory(home.path() + "/Documents"));
  const std::string log = game.path() + "/child.log";
  bwtest::Process child;
  ASSERT_TRUE(StartGameChild(child, "GameE2e.DISABLED_HeldUp", x, game.path(), home.path(), log,
                             {std::string("BW_HELD_AT=") + c.heldAt}));
  const bool stopServer = *c.heldAt == 0;
  if (stopServer) {
    ASSERT_TRUE(WaitForLine(child, log, "shown\n")) << ReadText(log);
    ASSERT_TRUE(x.Signal(SIGSTOP));
    std::ofstream(game.path() + "/stopped") << "stopped\n";
  }
  EXPECT_TRUE(WaitForLine(child, log, "held up\n")) << ReadText(log);
  const int status = child.Wait(kWaitMs);
  if (stopServer) x.Signal(SIGCONT);
  const std::string text = ReadText(log);
  EXPECT_EQ(status, bwtest::BySignal(SIGTERM)) << text;
  const std::string self = bwtest::SelfPath();
  EXPECT_NE(text.find(self.substr(self.rfind('/') + 1) + ": SIGTERM, and the game did not end within 3 s (it was " +
                      c.phase + "): ending now\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("went on"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    HeldUp, HeldUpE2e,
    ::testing::Values(HeldUpCase{"InTheMount", "BrassWren.arc", true, "mounting the archives"},
                      HeldUpCase{"InTheDataLoad", "BrassWren.stg", false, "loading the game data"},
                      HeldUpCase{"InTheFirstFrame", "", true, "starting"}),
    [](const auto& info) { return std::string(info.param.what); });

// The hold-up, said on stderr; the request is taken there.
void HeldUp() {
  (void)!write(STDERR_FILENO, "held up\n", 8);
  raise(SIGTERM);
}

// A write that names the marker is held up and never returns; any other
// goes to the standard output's file.
ssize_t HoldingWrite(void* marker, const char* buf, size_t n) {
  if (std::string_view(buf, n).find(static_cast<const char*>(marker)) != std::string_view::npos) {
    HeldUp();
    for (;;) pause();
  }
  for (size_t done = 0; done < n;) {
    const ssize_t w = write(STDOUT_FILENO, buf + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return done > 0 ? ssize_t(done) : -1;
    done += size_t(w);
  }
  return ssize_t(n);
}

// The hold-up once the thread tid waits on the display for good (the
// server is stopped): in a poll without a time limit, as the kernel shows
// its system call.
void RequestOnceWaitingForGood(pid_t tid) {
  const std::string path = "/proc/self/task/" + std::to_string(tid) + "/syscall";
  for (long long end = bwtest::NowMs() + kWaitMs; bwtest::NowMs() < end; bwtest::SleepMs(10)) {
    std::istringstream call(ReadText(path));
    std::string number, fds, count, timeout;
    call >> number >> fds >> count >> timeout;
    if (number == "7" && (timeout == "0xffffffff" || timeout == "0xffffffffffffffff")) {  // poll, -1
      HeldUp();
      return;
    }
  }
  std::fprintf(stderr, "the game never waited on the display\n");
}

TEST(GameE2e, DISABLED_HeldUp) {
  if (!getenv("BW_GAME_CHILD")) GTEST_SKIP() << "run by HeldUpE2e";
  plat::InstallGameSignalHandlers();
  static std::string heldAt = getenv("BW_HELD_AT") ? getenv("BW_HELD_AT") : "";
  if (!heldAt.empty()) {
    std::fflush(stdout);
    stdout = fopencookie(heldAt.data(), "w", cookie_io_functions_t{nullptr, HoldingWrite, nullptr, nullptr});
    ASSERT_NE(stdout, nullptr);
  }
  ASSERT_TRUE(InitApplication());
  if (heldAt.empty()) {
    // The display's events so far are answered while it runs: the first
    // frame's first wait on it is then its clears'.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(plat::GetSdlWindow(static_cast<plat::Window*>(GetWndMain()->GetHwnd())), &info));
    XSync(info.info.x11.display, False);
    for (plat::Msg msg{}; plat::PeekMessage(&msg);) plat::DispatchMessage(msg);
    std::printf("shown\n");
    std::fflush(stdout);
    while (access("stopped", F_OK) != 0) bwtest::SleepMs(10);
    // Ends with the process, by the request's grace.
    std::thread(RequestOnceWaitingForGood, gettid()).detach();
  }
  RunMessageLoop();
  std::fprintf(stderr, "the game went on\n");
}

// Once the lost display's line is said the game has ended, with status 1,
// whatever its exit handlers would take (here one that never returns): a
// start-up a request stopped in the mount, its display killed before (the
// loss found by a look at the connection), and a display killed in play
// (found by Xlib).
class LostDisplayEndE2e : public ::testing::TestWithParam<bool> {};

TEST_P(LostDisplayEndE2e, TheLineIsTheEndWhateverTheExitHandlersTake) {
  const bool inMount = GetParam();
  GameRun run;
  ASSERT_TRUE(run.x.Start(1280, 720));
  ASSERT_TRUE(inMount ? WriteSlowMount(run.game.path(), 6) : bwtest::WriteStartupFiles(run.game.path()));
  ASSERT_TRUE(plat::MakeDirectory(run.home.path() + "/Documents"));
  run.log = run.game.path() + "/child.log";
  ASSERT_TRUE(StartGameChild(run.proc, "GameE2e.DISABLED_ExitHandlerThatNeverReturns", run.x, run.game.path(),
                             run.home.path(), run.log));
  if (inMount) {
    ASSERT_TRUE(WaitForLine(run.proc, run.log, "slow00.arc")) << ReadText(run.log);
  } else {
    ASSERT_TRUE(run.WaitShown(std::regex("\\[ver\\.")));
  }
  const std::string display = run.x.display();
  run.x.Stop();
  if (inMount) {
    ASSERT_TRUE(run.proc.Signal(SIGTERM));
  }
  EXPECT_EQ(run.proc.Wait(kWaitMs), 1) << ReadText(run.log);
  const std::string lost = "the connection to the display " + display + " is lost; ending\n";
  const std::string text = ReadText(run.log);
  ASSERT_NE(text.find(lost), std::string::npos) << text;
  EXPECT_EQ(text.find(lost) + lost.size(), text.size()) << text;
}

INSTANTIATE_TEST_SUITE_P(Lost, LostDisplayEndE2e, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "StartUpStoppedInTheMount" : "InPlay"; });

TEST(GameE2e, DISABLED_ExitHandlerThatNeverReturns) {
  if (!getenv("BW_GAME_CHILD")) GTEST_SKIP() << "run by LostDisplayEndE2e";
  plat::InstallGameSignalHandlers();
  std::atexit([] {
    for (;;) pause();
  });
  std::exit(WinMain());
}

// The server killed at moments spread across the game's start-up and its
// first frames (while the GL driver makes its context, while the game
// writes to the display): each time the game ends with status 1 and one
// line that says why, never by a signal (a fault of the GL driver's on the
// missing reply, SIGPIPE on a write). About 6 s.
TEST(GameE2e, TheDisplayKilledAcrossStartUpEndsTheGameWithItsLine) {
  bwtest::TempFolder game, home;
  ASSERT_TRUE(bwtest::WriteStartupFiles(game.path()));
  ASSERT_TRUE(plat::MakeDirectory(home.path() + "/Documents"));
  for (int round = 0; round < 12; ++round) {
    bwtest::XServer x;
    ASSERT_TRUE(x.Start(1280, 720));
    const std::string log = game.path() + "/game" + std::to_string(round) + ".log";
    bwtest::Process proc;
    ASSERT_TRUE(proc.Start({kGame},
                           {"DISPLAY=" + x.display(), "HOME=" + home.path(),
                            "XDG_CONFIG_HOME=" + home.path() + "/.config", "SDL_AUDIODRIVER=dummy"},
                           game.path(), log));
    bwtest::SleepMs(30 + 30 * round);
    x.Stop();
    ASSERT_EQ(proc.Wait(kWaitMs), 1) << "killed " << 30 + 30 * round << " ms in\n" << ReadText(log);
    const std::string text = ReadText(log);
    EXPECT_TRUE(text.find("BrassWren: the connection to the display " + x.display() + " is lost; ending\n") !=
                    std::string::npos ||
                text.find("video: cannot open the display " + x.display() + "\n") != std::string::npos)
        << "killed " << 30 + 30 * round << " ms in\n" << text;
  }
}

// A write to a pipe or socket whose reader is gone fails, and the game goes
// on: here its diagnostics on a standard output whose reader has closed.
// The close request then ends it as usual.
TEST(GameE2e, AWriteToAClosedPipeDoesNotEndTheGame) {
  bwtest::XServer x;
  bwtest::TempFolder game, home;
  ASSERT_TRUE(x.Start(1280, 720));
  ASSERT_TRUE(bwtest::WriteStartupFiles(game.path()));
  ASSERT_TRUE(plat::MakeDirectory(home.path() + "/Documents"));
  // An archive: its table is listed on the standard output as it opens.
  ASSERT_TRUE(tools::WriteArchiveFile(game.path() + "/ArcFiles/BrassWren.arc", {{"ArcFiles\\readme.txt", {'h', 'i'}}}));
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  const std::string log = game.path() + "/game.log";
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(game.path().c_str()) != 0) _exit(126);
    int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fds[1], 1);
    dup2(err, 2);
    setpgid(0, 0);
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/.config").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    signal(SIGPIPE, SIG_DFL);
    execl(kGame, kGame, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  int status = -1;
  bool ended = false;
  auto ends = [&] { return ended || (ended = waitpid(pid, &status, WNOHANG) == pid); };
  {
    XConn conn(x.display());
    ASSERT_TRUE(conn.ok());
    Window w = 0;
    for (long long end = bwtest::NowMs() + kWaitMs; bwtest::NowMs() < end && w == 0 && !ends(); bwtest::SleepMs(100)) {
      std::vector<Window> found = conn.Find(std::regex("\\[ver\\."));
      if (!found.empty()) w = found.front();
    }
    if (w != 0 && !ends()) {
      bwtest::SleepMs(500);
      conn.RequestClose(w);
    }
    for (long long end = bwtest::NowMs() + kWaitMs; bwtest::NowMs() < end && !ends();) bwtest::SleepMs(50);
  }
  if (!ended) {
    kill(-pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "the game did not end\n" << ReadText(log);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) : "status " + std::to_string(WEXITSTATUS(status)))
      << "\n" << ReadText(log);
}

// The second guard: when the process exits while the display is gone (here
// Xlib's own I/O-error handler is put back, which calls exit()), the exit
// handlers destroy no window or GL device through SDL, which would wait on
// the dead connection for ever. The game runs in a child of this test
// program (the test below, run on its own), on the game's libraries.
TEST(GameE2e, AnExitWithTheDisplayGoneWaitsOnNothing) {
  bwtest::XServer x;
  bwtest::TempFolder game, home;
  ASSERT_TRUE(x.Start(1280, 720));
  ASSERT_TRUE(bwtest::WriteStartupFiles(game.path()));
  ASSERT_TRUE(plat::MakeDirectory(home.path() + "/Documents"));
  const std::string self = bwtest::SelfPath();
  ASSERT_FALSE(self.empty());
  const std::string log = game.path() + "/child.log";
  bwtest::Process child;
  ASSERT_TRUE(StartGameChild(child, "GameE2e.DISABLED_GameWithXlibsOwnIoErrorHandler", x, game.path(), home.path(), log));
  for (long long end = bwtest::NowMs() + kWaitMs;
       bwtest::NowMs() < end && child.Running() && ReadText(log).find("frames run") == std::string::npos;)
    bwtest::SleepMs(50);
  ASSERT_NE(ReadText(log).find("frames run"), std::string::npos) << ReadText(log);
  x.Stop();
  std::ofstream(game.path() + "/gone") << "gone\n";
  EXPECT_EQ(child.Wait(kWaitMs), 1) << ReadText(log);
  // Xlib's own line, by which it ended the process.
  EXPECT_TRUE(std::regex_search(ReadText(log), std::regex("X connection to " + x.display() + " broken|XIO: +fatal IO error .* on X server \"" + x.display() + "\"")))
      << ReadText(log);
}

TEST(GameE2e, DISABLED_GameWithXlibsOwnIoErrorHandler) {
  if (!getenv("BW_GAME_CHILD")) GTEST_SKIP() << "run by AnExitWithTheDisplayGoneWaitsOnNothing";
  ASSERT_TRUE(InitApplication());
  XSetIOErrorHandler(nullptr);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(GetGameMain()->RunFrame());
  std::printf("frames run\n");
  std::fflush(stdout);
  // Once the server is gone, a round trip on the game's connection, as the
  // GL driver makes in every present: Xlib finds the connection gone in the
  // middle of it and exits from there.
  while (access("gone", F_OK) != 0) bwtest::SleepMs(10);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(plat::GetSdlWindow(static_cast<plat::Window*>(GetWndMain()->GetHwnd())), &info));
  ::Window root;
  int x, y;
  unsigned w, h, border, depth;
  XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border, &depth);
  _exit(3);
}

// SDL's drivers without a screen (here asked for) have no box to show: the
// message is on stderr only, and the call returns at once, though an X
// server is there. No box is even tried (SDL would try one through zenity
// first: a stub here says when it is run).
TEST(GameE2e, AMessageBoxWithoutAScreenIsOnStderrOnly) {
  bwtest::XServer x;
  ASSERT_TRUE(x.Start(1280, 720));
  bwtest::TempFolder dir;
  const std::string log = dir.path() + "/box.log", tried = dir.path() + "/tried";
  {
    std::ofstream stub(dir.path() + "/zenity");
    stub << "#!/bin/sh\necho tried > '" << tried << "'\n";
  }
  ASSERT_EQ(chmod((dir.path() + "/zenity").c_str(), 0755), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 2);
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("PATH", (dir.path() + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")).c_str(), 1);
    plat::MsgBoxResult r = plat::ShowMessageBox("text", "caption", plat::MsgBoxKind::YesNo);
    _exit(r == plat::MsgBoxResult::No ? 0 : 2);
  }
  int status = -1;
  long long deadline = bwtest::NowMs() + kWaitMs;
  while (waitpid(pid, &status, WNOHANG) == 0 && bwtest::NowMs() < deadline) bwtest::SleepMs(50);
  if (bwtest::NowMs() >= deadline) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "the box waited for an answer";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadText(log), "[caption] text\n");
  EXPECT_FALSE(plat::FileExists(tried));
}

// No sound output to open (no sound card here, no sound server): the game
// still starts, says why in one line, reaches its title and plays silently;
// Esc ends it with status 0.
class NoSoundDeviceE2e : public ::testing::TestWithParam<const char*> {};

TEST_P(NoSoundDeviceE2e, TheGamePlaysSilentlyAndEscEndsItWithStatus0) {
  // A machine with a sound card would open it.
  if (std::string(GetParam()) == "alsa" && plat::FileExists("/dev/snd")) GTEST_SKIP() << "this machine has sound";
  GameRun run;
  ASSERT_TRUE(run.Start(1280, 720, true, GetParam()));
  bwtest::GameWindow win(&run.x, &run.proc, run.game.path());
  ASSERT_TRUE(win.Find(kWaitMs)) << ReadText(run.log);
  ASSERT_TRUE(bwtest::ReachDemoTitle([&] { return win.Take(); }, [&] { win.Press("z", "0.4"); },
                                     [&] { return run.proc.Running(); }, kWaitMs))
      << ReadText(run.log);
  EXPECT_EQ(win.EscapeAndWait(), 0) << ReadText(run.log);
  const std::string log = ReadText(run.log);
  std::smatch m;
  EXPECT_TRUE(std::regex_search(log, m, std::regex("(^|\n)audio: [^\n]+: no sound device, the game plays silently\n")))
      << log;
  EXPECT_EQ(log.find("no sound device"), log.rfind("no sound device")) << log;  // said once
  // The sound library's own complaints ("ALSA lib ...: cannot find card")
  // stay unprinted: the only line that names it is the game's.
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (line.find("ALSA") != std::string::npos || line.find("alsa") != std::string::npos) {
      EXPECT_NE(line.find(": no sound device, the game plays silently"), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, NoSoundDeviceE2e, ::testing::Values("alsa", "no-such-driver"),
                         [](const auto& info) {
                           std::string s = info.param;
                           s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
                           return s;
                         });

// Started outside a game folder the game says in one line which folder it
// needs, and ends at once: no window, no box.
TEST(GameE2e, OutsideAGameFolderOneLineSaysWhichFolderItNeeds) {
  bwtest::TempFolder game, elsewhere;
  ASSERT_TRUE(bwtest::WriteStartupFiles(game.path()));
  const std::string copy = game.path() + "/BrassWren";
  {
    std::ifstream in(kGame, std::ios::binary);
    std::ofstream out(copy, std::ios::binary);
    out << in.rdbuf();
  }
  ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
  const struct {
    const char* what;
    std::string program;
    std::string needs;
  } cases[] = {
      {"beside its data", copy, game.path()},
      {"without data beside it", kGame, "the one that holds ArcFiles"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bwtest::Process proc;
    const std::string log = elsewhere.path() + "/game.log";
    ASSERT_TRUE(proc.Start({c.program}, {"DISPLAY=:59999", "SDL_AUDIODRIVER=dummy"}, elsewhere.path(), log));
    EXPECT_EQ(proc.Wait(kWaitMs), 1);
    EXPECT_EQ(ReadText(log), "BrassWren: no ArcFiles folder in " + elsewhere.path() +
                                 ": start the game in its game folder, " + c.needs + "\n");
  }
}

}  // namespace
