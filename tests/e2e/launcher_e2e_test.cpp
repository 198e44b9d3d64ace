// The real settings launcher under a private Xvfb. Its dialog is laid out
// from the font GTK draws with, at the default size and at 1.5 times it:
// a child of the test builds the same dialog with the same environment and
// reads every widget's allocation back, the test checks that layout, and the
// real program's window must have that size and answer clicks where it says
// its buttons are. The start button saves the settings and starts the game
// program that sits beside it (a stub that leaves a mark, or the real game
// on the demo data) in the game folder, whatever folder the launcher was
// started from.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "framework/display_modes.h"
#include "game/save_data.h"
#include "launcher/wnd_dialog_setting.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/x_display.h"
#include "tests/support/game_window.h"
#include "tests/support/proc.h"
#include "tools/lib/demo_data.h"

namespace {

using K = plat::DialogControlKind;

const char* const kLauncher = BW_BINARY_DIR "/BrassWren_Dialog";
const char* const kGame = BW_BINARY_DIR "/BrassWren";
constexpr int kWaitMs = bwtest::kHangMs;  // bounds every wait; only a hang reaches it

using bwtest::ReadText;
bool Copy(const std::string& from, const std::string& to, mode_t mode) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  out.close();
  return in && out && chmod(to.c_str(), mode) == 0;
}
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// ---- the dialog's geometry, measured in a child process --------------------

std::string Serialize(const plat::DialogGeometry& g) {
  std::ostringstream o;
  o << "window " << g.windowW << ' ' << g.windowH << ' ' << g.charWidth << ' ' << g.charHeight << '\n';
  for (const auto& c : g.controls)
    o << "control " << c.id << ' ' << int(c.kind) << ' ' << c.alloc.x << ' ' << c.alloc.y << ' '
      << c.alloc.w << ' ' << c.alloc.h << ' ' << c.naturalW << ' ' << c.naturalH << ' ' << c.textLines
      << ' ' << c.textW << ' ' << c.textRoom << '\n';
  o << "focus";
  for (int i : g.focusOrder) o << ' ' << i;
  o << "\nend\n";
  return o.str();
}

bool Parse(const std::string& text, plat::DialogGeometry* g) {
  std::istringstream in(text);
  std::string word;
  bool ended = false;
  while (in >> word) {
    if (word == "window") {
      in >> g->windowW >> g->windowH >> g->charWidth >> g->charHeight;
    } else if (word == "control") {
      plat::DialogControlGeometry c;
      int kind = 0;
      in >> c.id >> kind >> c.alloc.x >> c.alloc.y >> c.alloc.w >> c.alloc.h >> c.naturalW >> c.naturalH >>
          c.textLines >> c.textW >> c.textRoom;
      c.kind = K(kind);
      g->controls.push_back(c);
    } else if (word == "focus") {
      std::string line;
      std::getline(in, line);
      std::istringstream l(line);
      for (int i; l >> i;) g->focusOrder.push_back(i);
    } else if (word == "end") {
      ended = true;
    }
  }
  return ended && bool(in.eof());
}

// Builds the launcher's dialog as its main does, in a child with env set
// before GTK starts (GDK_DPI_SCALE is read once, at GTK's start). With
// rescale, the desktop's font resolution is then raised by that factor
// while the dialog is open, and the dialog is measured again.
bool MeasureDialog(const std::vector<std::string>& env, plat::DialogGeometry* out, double rescale = 0,
                   plat::DialogGeometry* rescaled = nullptr) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(fds[0]);
    for (const std::string& e : env) {
      size_t eq = e.find('=');
      setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    int status = 1;
    if (plat::InstallGtkMsgBoxSink()) {
      Wnd_DialogSetting* setting = GetDialogSetting();
      GetDisplayModeList();
      if (auto dialog = plat::CreateGtkDialog(MakeSettingDialogLayout())) {
        setting->Attach(dialog->controls());
        std::string text = Serialize(dialog->Geometry());
        if (rescale > 0) {
          GtkSettings* settings = gtk_settings_get_default();
          int dpi = 0;
          g_object_get(settings, "gtk-xft-dpi", &dpi, nullptr);
          if (dpi <= 0) dpi = 96 * 1024;
          g_object_set(settings, "gtk-xft-dpi", int(dpi * rescale), nullptr);
          text += Serialize(dialog->Geometry());
        }
        status = write(fds[1], text.data(), text.size()) == ssize_t(text.size()) ? 0 : 1;
      }
    }
    _exit(status);
  }
  close(fds[1]);
  std::string text;
  long long deadline = bwtest::NowMs() + kWaitMs;
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    int left = int(deadline - bwtest::NowMs());
    if (left <= 0 || poll(&p, 1, left) <= 0) break;
    char buf[4096];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, size_t(n));
  }
  close(fds[0]);
  kill(pid, SIGKILL);
  int st = 0;
  waitpid(pid, &st, 0);
  size_t cut = text.find("end\n");
  if (cut == std::string::npos) return false;
  cut += 4;
  if (rescaled && !Parse(text.substr(cut), rescaled)) return false;
  return Parse(text.substr(0, cut), out);
}

// Children of pid that have ended and were never collected.
int Zombies(pid_t pid) {
  int n = 0;
  std::vector<plat::DirEntry> procs;
  plat::ListDirectory("/proc", procs);
  for (const auto& e : procs) {
    if (e.name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = ReadText("/proc/" + e.name + "/stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream in(stat.substr(close + 1));
    char state = 0;
    long ppid = 0;
    in >> state >> ppid;
    if (ppid == pid && state == 'Z') ++n;
  }
  return n;
}

bool Overlap(const plat::DialogRect& a, const plat::DialogRect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
bool Inside(const plat::DialogRect& in, const plat::DialogRect& out) {
  return in.x >= out.x && in.y >= out.y && in.x + in.w <= out.x + out.w && in.y + in.h <= out.y + out.h;
}
plat::DialogRect DuRect(const plat::DialogControlLayout& c) {
  return {c.x, c.y, c.w, c.kind == K::ComboEdit ? 13 : c.h};
}

// What a finished dialog must be: every control whole and on its own, and
// the arrangement of the layout kept.
void CheckLayout(const plat::DialogGeometry& g, const std::string& scale) {
  SCOPED_TRACE("scale " + scale);
  const plat::DialogLayout layout = MakeSettingDialogLayout();
  ASSERT_EQ(g.controls.size(), layout.controls.size());
  const size_t n = g.controls.size();
  for (size_t i = 0; i < n; ++i) {
    const auto& c = g.controls[i];
    const auto& l = layout.controls[i];
    SCOPED_TRACE("control " + std::to_string(i) + " id " + std::to_string(l.id));
    EXPECT_EQ(c.id, l.id);
    EXPECT_EQ(int(c.kind), int(l.kind));
    // At least its natural size, inside the window.
    EXPECT_GE(c.alloc.w, c.naturalW);
    EXPECT_GE(c.alloc.h, c.naturalH);
    EXPECT_GT(c.naturalW, 0);
    EXPECT_TRUE(Inside(c.alloc, {0, 0, g.windowW, g.windowH}));
    // Its text whole, and on the one line the layout gives it.
    if (!l.text.empty() || c.kind == K::ComboEdit || c.kind == K::ReadOnlyEdit) {
      EXPECT_EQ(c.textLines, 1);
      EXPECT_GT(c.textW, 0);
      EXPECT_LE(c.textW, c.textRoom);
    }
  }
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      const auto &a = g.controls[i], &b = g.controls[j];
      const plat::DialogRect da = DuRect(layout.controls[i]), db = DuRect(layout.controls[j]);
      SCOPED_TRACE("controls " + std::to_string(i) + " and " + std::to_string(j));
      // A group box holds what it held in dialog units; nothing else overlaps.
      if (a.kind == K::GroupBox && Inside(db, da)) {
        EXPECT_TRUE(Inside(b.alloc, a.alloc));
      } else if (b.kind == K::GroupBox && Inside(da, db)) {
        EXPECT_TRUE(Inside(a.alloc, b.alloc));
      } else {
        EXPECT_FALSE(Overlap(a.alloc, b.alloc));
      }
      // In a row, what stood left of another still does; in a column, what
      // stood above. Edges that lined up still line up.
      bool row = da.y < db.y + db.h && db.y < da.y + da.h;
      bool column = da.x < db.x + db.w && db.x < da.x + da.w;
      if (row && da.x + da.w <= db.x) {
        EXPECT_LE(a.alloc.x + a.alloc.w, b.alloc.x);
      }
      if (row && db.x + db.w <= da.x) {
        EXPECT_LE(b.alloc.x + b.alloc.w, a.alloc.x);
      }
      if (column && da.y + da.h <= db.y) {
        EXPECT_LE(a.alloc.y + a.alloc.h, b.alloc.y);
      }
      if (column && db.y + db.h <= da.y) {
        EXPECT_LE(b.alloc.y + b.alloc.h, a.alloc.y);
      }
      if (da.x == db.x) {
        EXPECT_EQ(a.alloc.x, b.alloc.x);
      }
      if (da.x + da.w == db.x + db.w) {
        EXPECT_EQ(a.alloc.x + a.alloc.w, b.alloc.x + b.alloc.w);
      }
    }
  }
  // The focus goes through the controls with a tab stop in the layout's order.
  std::vector<int> tabStops;
  for (size_t i = 0; i < n; ++i)
    if (layout.controls[i].kind != K::Label && layout.controls[i].kind != K::GroupBox) tabStops.push_back(int(i));
  EXPECT_EQ(g.focusOrder, tabStops);
}

const plat::DialogControlGeometry& ById(const plat::DialogGeometry& g, int id) {
  for (const auto& c : g.controls)
    if (c.id == id) return c;
  static plat::DialogControlGeometry none;
  ADD_FAILURE() << "no control " << id;
  return none;
}

class LauncherE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    // The launcher and a stub game, side by side in a game folder; the stub
    // says where it runs, after a line on each of its output streams.
    launcher_ = folder_.path() + "/BrassWren_Dialog";
    ASSERT_TRUE(Copy(kLauncher, launcher_, 0755));
    std::string stub = folder_.path() + "/BrassWren";
    {
      std::ofstream s(stub);
      s << "#!/bin/sh\necho 'BrassWren stub: out'\necho 'BrassWren stub: err' >&2\npwd > \"" << folder_.path()
        << "/game-started\"\n";
    }
    ASSERT_EQ(chmod(stub.c_str(), 0755), 0);
    ASSERT_TRUE(plat::MakeDirectory(folder_.path() + "/ArcFiles"));
    ASSERT_EQ(mkdir((home_.path() + "/Documents").c_str(), 0755), 0);
    ASSERT_TRUE(x_.Start(1280, 720, audit_));
    log_ = folder_.path() + "/launcher.log";
  }

  std::vector<std::string> Env(const std::string& extra) const {
    std::vector<std::string> env = {"DISPLAY=" + x_.display(), "HOME=" + home_.path(),
                                    "XDG_CONFIG_HOME=" + home_.path() + "/.config",
                                    "XDG_RUNTIME_DIR=" + home_.path()};
    if (!extra.empty()) env.push_back(extra);
    return env;
  }
  // Started from another folder than its own.
  bool StartLauncher(const std::string& extraEnv) {
    return proc_.Start({launcher_}, Env(extraEnv), elsewhere_.path(), log_);
  }
  bool WaitForWindow(const std::string& title) {
    long long deadline = bwtest::NowMs() + kWaitMs;
    while (bwtest::NowMs() < deadline && proc_.Running()) {
      if (!X("xdotool search --onlyvisible --name '^" + title + "$'").empty()) return true;
      bwtest::SleepMs(100);
    }
    return false;
  }

  std::string X(const std::string& command) { return bwtest::RunCapture(x_.display(), command); }

  // Signals the launcher when it still runs. An ended one has no pid (-1),
  // and kill(-1, sig) would reach every process there is.
  void Signal(int sig) {
    if (!proc_.Signal(sig))
      ADD_FAILURE() << "the launcher has already ended\n" << ReadText(log_);
  }

  // The dialog's window id and its size on the screen.
  bool FindWindow(std::string* id, int* w, int* h) {
    long long deadline = bwtest::NowMs() + kWaitMs;
    while (bwtest::NowMs() < deadline && proc_.Running()) {
      std::string ids = X("xdotool search --onlyvisible --name '" + U8(u8"ブラス・レン設定") + "'");
      if (!ids.empty()) {
        *id = ids.substr(0, ids.find('\n'));
        std::smatch m;
        std::string geo = X("xdotool getwindowgeometry " + *id);
        if (std::regex_search(geo, m, std::regex("Geometry: (\\d+)x(\\d+)"))) {
          *w = std::stoi(m[1]);
          *h = std::stoi(m[2]);
          return true;
        }
      }
      bwtest::SleepMs(100);
    }
    return false;
  }

  // Clicks the middle of a control of the measured layout.
  void Click(const std::string& window, const plat::DialogControlGeometry& c) {
    X("xdotool mousemove --window " + window + " " + std::to_string(c.alloc.x + c.alloc.w / 2) + " " +
      std::to_string(c.alloc.y + c.alloc.h / 2) + " click 1");
  }

  // Starts the launcher (with one more environment entry when given) and,
  // once its dialog is drawn, clicks one of its buttons; its window id in
  // *id. The dialog is measured once per test, on the test's environment.
  void StartAndClick(int control, std::string* id, const std::string& extraEnv = "") {
    if (measured_.controls.empty()) {
      ASSERT_TRUE(MeasureDialog(Env(""), &measured_));
    }
    ASSERT_TRUE(StartLauncher(extraEnv));
    int w = 0, h = 0;
    ASSERT_TRUE(FindWindow(id, &w, &h)) << ReadText(log_);
    bwtest::SleepMs(300);  // drawn
    Click(*id, ById(measured_, control));
  }

  // Waits until the window has settled at the measured size; takes a
  // screenshot for people to look at.
  void ExpectWindowOfSize(const plat::DialogGeometry& g, const std::string& shot, std::string* id) {
    int w = 0, h = 0;
    long long deadline = bwtest::NowMs() + kWaitMs;
    do {
      ASSERT_TRUE(FindWindow(id, &w, &h)) << ReadText(log_);
      if (w == g.windowW && h == g.windowH) break;
      bwtest::SleepMs(100);
    } while (bwtest::NowMs() < deadline);
    EXPECT_EQ(w, g.windowW);
    EXPECT_EQ(h, g.windowH);
    bwtest::SleepMs(300);  // drawn
    X("import -window root '" BW_BINARY_DIR "/" + shot + "'");
  }

  std::string SaveFolder() const { return home_.path() + "/Documents/" + U8(u8"ブラス・レン"); }
  std::string SettingFile() const { return SaveFolder() + "/setting.dat"; }

  bwtest::TempFolder folder_, home_, elsewhere_;
  std::string audit_;  // set before SetUp: a bare server that logs its clients there
  bwtest::XServer x_;
  bwtest::Process proc_;
  std::string launcher_, log_;
  plat::DialogGeometry measured_;
};

TEST_F(LauncherE2e, StartButtonSavesTheSettingsAndStartsTheGame) {
  plat::DialogGeometry g;
  ASSERT_TRUE(MeasureDialog(Env(""), &g));
  CheckLayout(g, "1");
  ASSERT_TRUE(StartLauncher(""));
  std::string id;
  ExpectWindowOfSize(g, "launcher-e2e-scale1.png", &id);
  std::string name = X("xdotool getwindowname " + id);
  EXPECT_EQ(name, U8(u8"ブラス・レン設定") + "\n");
  EXPECT_FALSE(bwtest::RunCapture(x_.display(), "test -e '" + SettingFile() + "' && echo yes").size());

  Click(id, ById(g, IDC_LAUNCH));
  int status = proc_.Wait(kWaitMs);
  ASSERT_EQ(status, 0) << ReadText(log_);

  std::string bytes = ReadText(SettingFile());
  ASSERT_EQ(bytes.size(), kSettingFileSize);
  SettingData d;
  ASSERT_TRUE(DecodeSettingFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &d));
  SettingData defaults;
  InitSettingData(&defaults);
  EXPECT_EQ(bytes.substr(6), std::string(reinterpret_cast<const char*>(&defaults), sizeof defaults));

  // The game runs in the game folder, not where the launcher was started.
  long long deadline = bwtest::NowMs() + kWaitMs;
  std::string mark;
  while (bwtest::NowMs() < deadline && (mark = ReadText(folder_.path() + "/game-started")).empty())
    bwtest::SleepMs(100);
  EXPECT_EQ(mark, folder_.path() + "\n");
  EXPECT_EQ(ReadText(log_).find("BrassWren_Dialog: "), std::string::npos) << ReadText(log_);  // nothing to say
  // The game keeps the launcher's output streams: what it says on them
  // (its start-up causes) reaches the terminal the launcher was started in.
  EXPECT_NE(ReadText(log_).find("BrassWren stub: out\n"), std::string::npos) << ReadText(log_);
  EXPECT_NE(ReadText(log_).find("BrassWren stub: err\n"), std::string::npos) << ReadText(log_);
}

// A launcher kept outside the game folder (beside the game program, as in a
// build folder) and started in the game folder stays there: its start
// button runs the game in the game folder, and there is nothing to say.
TEST_F(LauncherE2e, StartedInTheGameFolderFromElsewhereItStartsTheGameThere) {
  ASSERT_EQ(system(("rm -rf '" + folder_.path() + "/ArcFiles'").c_str()), 0);
  ASSERT_TRUE(plat::MakeDirectory(elsewhere_.path() + "/ArcFiles"));
  std::string id;
  ASSERT_NO_FATAL_FAILURE(StartAndClick(IDC_LAUNCH, &id));
  ASSERT_EQ(proc_.Wait(kWaitMs), 0) << ReadText(log_);
  long long deadline = bwtest::NowMs() + kWaitMs;
  std::string mark;
  while (bwtest::NowMs() < deadline && (mark = ReadText(folder_.path() + "/game-started")).empty())
    bwtest::SleepMs(100);
  EXPECT_EQ(mark, elsewhere_.path() + "\n");
  EXPECT_EQ(ReadText(log_).find("game folder"), std::string::npos) << ReadText(log_);
}

// A settings file that cannot be written (a file where the save folder
// should be): 適応して閉じる says so in a box and the dialog stays open.
TEST_F(LauncherE2e, ApplyThatCannotSaveSaysSoAndKeepsTheDialog) {
  ASSERT_TRUE(plat::WriteWholeFile(SaveFolder(), "x", 1));
  std::string id;
  ASSERT_NO_FATAL_FAILURE(StartAndClick(IDC_APPLY, &id));
  EXPECT_TRUE(WaitForWindow(U8(u8"エラー"))) << ReadText(log_);
  bwtest::SleepMs(300);  // drawn
  X("import -window root '" BW_BINARY_DIR "/launcher-e2e-not-saved-box.png'");  // to look at
  // Its OK dismisses it; the dialog is still there.
  const std::string box = U8(u8"エラー");
  long long deadline = bwtest::NowMs() + kWaitMs;
  while (bwtest::NowMs() < deadline && !X("xdotool search --onlyvisible --name '^" + box + "$'").empty()) {
    X("sh -c 'xdotool search --onlyvisible --name \"^" + box + "$\" windowfocus --sync key Return'");
    bwtest::SleepMs(300);
  }
  EXPECT_TRUE(X("xdotool search --onlyvisible --name '^" + box + "$'").empty());
  bwtest::SleepMs(300);
  EXPECT_TRUE(proc_.Running());
  EXPECT_FALSE(X("xdotool search --onlyvisible --name '^" + U8(u8"ブラス・レン設定") + "$'").empty());
  Signal(SIGTERM);
  EXPECT_EQ(proc_.Wait(kWaitMs), 0) << ReadText(log_);
  EXPECT_EQ(ReadText(SaveFolder()), "x");
}

// Outside a game folder the dialog still edits the settings, and one line
// says which folder the launcher needs.
TEST_F(LauncherE2e, OutsideAGameFolderOneLineSaysWhereItMustSit) {
  const struct {
    const char* what;
    std::string remove;
    std::string line;
  } cases[] = {
      {"no data", folder_.path() + "/ArcFiles",
       "neither " + elsewhere_.path() + " nor " + folder_.path() +
           " is a game folder: start the launcher in the folder that holds ArcFiles, or put it there beside "
           "BrassWren"},
      {"no game", folder_.path() + "/BrassWren",
       folder_.path() + " is no game folder: the launcher must sit in the game folder, beside BrassWren and ArcFiles"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(system(("rm -rf '" + c.remove + "'").c_str()), 0);
    ASSERT_TRUE(StartLauncher(""));
    ASSERT_TRUE(WaitForWindow(U8(u8"ブラス・レン設定"))) << ReadText(log_);
    Signal(SIGTERM);
    EXPECT_EQ(proc_.Wait(kWaitMs), 0) << ReadText(log_);
    const std::string log = ReadText(log_);
    EXPECT_NE(log.find("BrassWren_Dialog: " + c.line + "\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("BrassWren_Dialog: "), log.rfind("BrassWren_Dialog: ")) << log;  // one line
  }
}

// The processes that run the program file `exe` (its exact path).
std::vector<pid_t> ProcessesOf(const std::string& exe) {
  std::vector<pid_t> pids;
  std::vector<plat::DirEntry> procs;
  plat::ListDirectory("/proc", procs);
  for (const plat::DirEntry& p : procs) {
    if (p.name.find_first_not_of("0123456789") != std::string::npos) continue;
    char buf[4096];
    ssize_t n = readlink(("/proc/" + p.name + "/exe").c_str(), buf, sizeof buf);
    if (n > 0 && std::string(buf, size_t(n)) == exe) pids.push_back(pid_t(std::stol(p.name)));
  }
  return pids;
}

// Processes running the program file `exe` are killed when this goes: a
// game the launcher started outlives the launcher and the test.
struct KillAtEnd {
  std::string exe;
  ~KillAtEnd() {
    for (pid_t pid : ProcessesOf(exe)) kill(pid, SIGKILL);
  }
};

// The game folder as the game ships: the launcher, the real game and the
// demo data side by side. From another folder, the start button starts the
// game in the game folder, and it reaches its title.
TEST_F(LauncherE2e, TheRealGameStartedFromTheDialogReachesItsTitle) {
  std::string error;
  ASSERT_TRUE(tools::WriteDemo(folder_.path(), &error)) << error;
  ASSERT_TRUE(plat::RemoveFile(folder_.path() + "/BrassWren"));
  ASSERT_TRUE(Copy(kGame, folder_.path() + "/BrassWren", 0755));
  KillAtEnd running{folder_.path() + "/BrassWren"};
  plat::DialogGeometry g;
  ASSERT_TRUE(MeasureDialog(Env(""), &g));
  ASSERT_TRUE(StartLauncher("SDL_AUDIODRIVER=dummy"));
  std::string dialog;
  int w = 0, h = 0;
  ASSERT_TRUE(FindWindow(&dialog, &w, &h)) << ReadText(log_);
  bwtest::SleepMs(300);  // drawn
  Click(dialog, ById(g, IDC_LAUNCH));
  ASSERT_EQ(proc_.Wait(kWaitMs), 0) << ReadText(log_);

  // The game outlives the launcher, so it is watched on the X side.
  std::string game;
  long long deadline = bwtest::NowMs() + kWaitMs;
  while (bwtest::NowMs() < deadline && game.empty()) {
    game = X("xdotool search --onlyvisible --name 'ver\\.'");
    game = game.substr(0, game.find('\n'));
    if (game.empty()) bwtest::SleepMs(200);
  }
  ASSERT_FALSE(game.empty()) << ReadText(log_);
  // Decide keys cut the logo and the opening short; then the title's cursor.
  auto take = [&] {
    const std::string file = folder_.path() + "/shot.rgb";
    X("import -window " + game + " -depth 8 rgb:" + file);
    bwtest::WindowShot shot;
    shot.rgb = ReadText(file);
    shot.w = 1280;
    shot.h = 720;
    return shot;
  };
  auto press = [&] { X("sh -c 'xdotool windowfocus --sync " + game + " && xdotool keydown z sleep 0.4 keyup z'"); };
  const bool title = bwtest::ReachDemoTitle(take, press, [] { return true; }, kWaitMs);
  X("import -window " + game + " '" BW_BINARY_DIR "/launcher-e2e-game-title.png'");  // to look at
  // Not reached: the wait for the window to go would take as long again,
  // past the test's own limit.
  ASSERT_TRUE(title) << "no title in the game's window " << game << "\n" << ReadText(log_);
  // Esc ends it: the window goes.
  deadline = bwtest::NowMs() + kWaitMs;
  while (bwtest::NowMs() < deadline && !X("xdotool search --name 'ver\\.'").empty()) {
    X("sh -c 'xdotool windowfocus --sync " + game + " && xdotool keydown Escape sleep 0.3 keyup Escape'");
    bwtest::SleepMs(500);
  }
  EXPECT_TRUE(X("xdotool search --name 'ver\\.'").empty()) << ReadText(log_);
}

TEST_F(LauncherE2e, LargerDesktopFontGrowsTheDialogAndItsControlsStayWhole) {
  plat::DialogGeometry normal, large, live;
  ASSERT_TRUE(MeasureDialog(Env(""), &normal, 1.5, &live));
  ASSERT_TRUE(MeasureDialog(Env("GDK_DPI_SCALE=1.5"), &large));
  CheckLayout(large, "1.5");
  // A font change while the dialog is open lays it out again, as if it had
  // been opened with that font.
  CheckLayout(live, "1.5, changed while open");
  EXPECT_EQ(live.windowW, large.windowW);
  EXPECT_EQ(live.windowH, large.windowH);
  // The dialog units follow the font.
  EXPECT_GE(large.charWidth * 10, normal.charWidth * 14);
  EXPECT_GE(large.charHeight * 10, normal.charHeight * 14);
  EXPECT_GT(large.windowW, normal.windowW);
  EXPECT_GT(large.windowH, normal.windowH);

  // The real program at that scale: its window has the measured size and
  // "Cancel" is where the layout put it.
  ASSERT_TRUE(StartLauncher("GDK_DPI_SCALE=1.5"));
  std::string id;
  ExpectWindowOfSize(large, "launcher-e2e-scale1.5.png", &id);
  Click(id, ById(large, IDC_CANCEL));
  EXPECT_EQ(proc_.Wait(kWaitMs), 0) << ReadText(log_);
  EXPECT_TRUE(ReadText(SettingFile()).empty());
}

// A termination signal ends the launcher as its close box does: nothing
// saved, status 0. A pipe where the settings file should be does not hold
// the window up.
TEST_F(LauncherE2e, TerminationSignalsEndItCleanly) {
  ASSERT_TRUE(plat::MakeDirectory(SaveFolder()));
  ASSERT_EQ(mkfifo(SettingFile().c_str(), 0644), 0);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    ASSERT_TRUE(StartLauncher(""));
    ASSERT_TRUE(WaitForWindow(U8(u8"ブラス・レン設定"))) << ReadText(log_);
    Signal(sig);
    ASSERT_EQ(proc_.Wait(kWaitMs), 0) << ReadText(log_);
    struct stat st;
    ASSERT_EQ(stat(SettingFile().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));  // still the pipe: nothing was saved
  }
}

// The save folder opened a few times: every opener is collected as it ends.
// The high-score question open when the end is asked for: the box goes, the
// scores stay as they were.
TEST_F(LauncherE2e, FolderOpenersAreCollectedAndAnOpenQuestionDoesNotHoldTheEnd) {
  std::string bin = folder_.path() + "/bin";
  ASSERT_TRUE(plat::MakeDirectory(bin));
  {
    std::ofstream s(bin + "/xdg-open");
    s << "#!/bin/sh\necho \"$1\" >> \"" << folder_.path() << "/opened\"\n";
  }
  ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0755), 0);
  plat::DialogGeometry g;
  ASSERT_TRUE(MeasureDialog(Env(""), &g));
  ASSERT_TRUE(StartLauncher("PATH=" + bin + ":" + std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")));
  std::string id;
  ExpectWindowOfSize(g, "launcher-e2e-opener.png", &id);
  for (int i = 0; i < 3; ++i) {
    Click(id, ById(g, IDC_OPEN_FOLDER));
    bwtest::SleepMs(300);
  }
  long long deadline = bwtest::NowMs() + kWaitMs;
  std::string opened;
  while ((opened = ReadText(folder_.path() + "/opened"), std::count(opened.begin(), opened.end(), '\n') < 3) &&
         bwtest::NowMs() < deadline)
    bwtest::SleepMs(100);
  EXPECT_EQ(opened, SaveFolder() + "\n" + SaveFolder() + "\n" + SaveFolder() + "\n");
  // Collected while the dialog runs, each after its end.
  for (long long end = bwtest::NowMs() + kWaitMs; bwtest::NowMs() < end && Zombies(proc_.pid()) > 0;)
    bwtest::SleepMs(100);
  EXPECT_EQ(Zombies(proc_.pid()), 0);

  Click(id, ById(g, IDC_RESET_SCORE));
  ASSERT_TRUE(WaitForWindow(U8(u8"確認"))) << ReadText(log_);
  Signal(SIGTERM);
  EXPECT_EQ(proc_.Wait(kWaitMs), 0) << ReadText(log_);
  EXPECT_FALSE(plat::FileExists(SaveFolder() + "/score.dat"));
  EXPECT_FALSE(plat::FileExists(SettingFile()));
}

// No file manager to open the save folder: the opener is missing, or it
// ends with a failure after its chatter. A box says so (the folder is made
// all the same); the opener's chatter reaches no terminal.
TEST_F(LauncherE2e, ASaveFolderNoFileManagerOpensIsSaidInABox) {
  std::string bin = folder_.path() + "/bin", none = folder_.path() + "/none";
  ASSERT_TRUE(plat::MakeDirectory(bin));
  ASSERT_TRUE(plat::MakeDirectory(none));
  {
    std::ofstream s(bin + "/xdg-open");
    s << "#!/bin/sh\nfor i in $(seq 10); do echo \"xdg-open: no method $i\"; echo \"xdg-open: no method $i\" >&2; "
         "done\nexit 3\n";
  }
  ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0755), 0);
  const std::string path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
  const struct {
    const char* what;
    std::string path;
  } cases[] = {{"opener fails", bin + ":" + path}, {"no opener", none}};
  plat::DialogGeometry g;
  ASSERT_TRUE(MeasureDialog(Env(""), &g));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(system(("rm -rf '" + SaveFolder() + "'").c_str()), 0);
    ASSERT_TRUE(StartLauncher("PATH=" + c.path));
    std::string id;
    ExpectWindowOfSize(g, "launcher-e2e-no-file-manager.png", &id);
    Click(id, ById(g, IDC_OPEN_FOLDER));
    EXPECT_TRUE(WaitForWindow(U8(u8"エラー"))) << ReadText(log_);
    EXPECT_TRUE(plat::IsDirectory(SaveFolder()));
    bwtest::SleepMs(300);  // drawn
    X("import -window root '" BW_BINARY_DIR "/launcher-e2e-no-file-manager-box.png'");  // to look at
    Signal(SIGTERM);
    EXPECT_EQ(proc_.Wait(kWaitMs), 0) << ReadText(log_);
    EXPECT_EQ(ReadText(log_).find("xdg-open"), std::string::npos) << ReadText(log_);
  }
}

// ---- the hand-over from the launcher to the game -------------------------

using bwtest::XClientEvent;
using bwtest::XClientEvents;

// From the first connection of `from` to the first of `to` after it: both
// there, and whether the server was left without any client in between.
struct HandOver {
  bool seen = false;
  bool emptied = false;
};
HandOver Between(const std::vector<XClientEvent>& events, const std::string& from, const std::string& to) {
  HandOver h;
  int open = 0;
  bool started = false;
  for (const XClientEvent& e : events) {
    if (started && e.connected && e.pid == to) {
      h.seen = true;
      return h;
    }
    started = started || (e.connected && e.pid == from);
    open += e.connected ? 1 : -1;
    if (started && open == 0) h.emptied = true;
  }
  return h;
}

// A server with no other client: it resets when its last client leaves,
// and refuses the connections that come while it does. Its audit log tells
// each client's connection and end.
class LauncherOnABareServer : public LauncherE2e {
 protected:
  LauncherOnABareServer() { audit_ = server_.path() + "/audit.log"; }
  // Until a connection of the test's own is open (the server may be
  // resetting after the last client left).
  void Hold(plat::XDisplayHold* hold) {
    for (long long end = bwtest::NowMs() + kWaitMs;
         bwtest::NowMs() < end && plat::ProbeXDisplay(x_.display(), kWaitMs, hold) != plat::XAnswer::Answered;)
      bwtest::SleepMs(50);
    ASSERT_GE(hold->fd(), 0) << "the server takes no connection";
  }
  bwtest::TempFolder server_;
};

// The start button with the real game, several times: the launcher keeps
// a connection until the game has made its own, so the server never finds
// itself without a client between the two; the game comes up each time and
// the launcher has ended while it runs.
TEST_F(LauncherOnABareServer, TheServerKeepsAClientFromTheLauncherToTheGame) {
  std::string error;
  ASSERT_TRUE(tools::WriteDemo(folder_.path(), &error)) << error;
  const std::string game = folder_.path() + "/BrassWren";
  ASSERT_TRUE(plat::RemoveFile(game));
  ASSERT_TRUE(Copy(kGame, game, 0755));
  KillAtEnd running{game};
  constexpr int kStarts = 10;
  std::vector<std::pair<std::string, std::string>> starts;  // the launcher's pid, the game's
  for (int i = 0; i < kStarts; ++i) {
    SCOPED_TRACE("start " + std::to_string(i));
    // The test's own client until the click, so the server does not reset
    // while the launcher comes up; from then to the launcher's end the test
    // makes no connection.
    plat::XDisplayHold mine;
    ASSERT_NO_FATAL_FAILURE(Hold(&mine));
    std::string dialog;
    ASSERT_NO_FATAL_FAILURE(StartAndClick(IDC_LAUNCH, &dialog, "SDL_AUDIODRIVER=dummy"));
    const std::string launcher = std::to_string(proc_.pid());
    mine.Release();
    ASSERT_EQ(proc_.Wait(kWaitMs), 0) << ReadText(log_);
    const std::vector<pid_t> games = ProcessesOf(game);
    ASSERT_EQ(games.size(), 1u) << "the game is not running\n" << ReadText(log_);
    std::string window;
    for (long long end = bwtest::NowMs() + kWaitMs; bwtest::NowMs() < end && window.empty();) {
      window = X("xdotool search --onlyvisible --name 'ver\\.'");
      if (window.empty()) bwtest::SleepMs(100);
    }
    ASSERT_FALSE(window.empty()) << "no window of the game\n" << ReadText(log_);
    starts.push_back({launcher, std::to_string(games[0])});
    // Ended as by its close box; the server, left without a client, resets.
    ASSERT_EQ(kill(games[0], SIGTERM), 0);
    for (long long end = bwtest::NowMs() + kWaitMs; bwtest::NowMs() < end && !ProcessesOf(game).empty();)
      bwtest::SleepMs(50);
    ASSERT_TRUE(ProcessesOf(game).empty()) << "the game did not end";
  }
  const std::vector<XClientEvent> events = XClientEvents(audit_);
  std::string emptied;
  int count = 0;
  for (size_t i = 0; i < starts.size(); ++i) {
    const HandOver h = Between(events, starts[i].first, starts[i].second);
    EXPECT_TRUE(h.seen) << "start " << i << ": no connection of the launcher " << starts[i].first
                        << " then of the game " << starts[i].second;
    if (h.emptied) {
      ++count;
      emptied += " " + std::to_string(i);
    }
  }
  EXPECT_EQ(count, 0) << count << " of " << kStarts
                      << " starts left the server without a client between the launcher and the game:" << emptied
                      << "\n"
                      << ReadText(audit_);
}

// Stand-ins for a game that never connects: one that ends at once, and one
// that runs on without a window. Either way the dialog is gone by the time
// the game starts, and the launcher ends (the second one runs on after it:
// the launcher does not wait for the game's whole run).
TEST_F(LauncherE2e, AGameThatNeverConnectsDoesNotHoldTheLauncher) {
  const std::string f = folder_.path();
  const struct {
    const char* what;
    bool runsOn;
  } cases[] = {{"ends at once", false}, {"runs on without a window", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* mark : {"/dialog-at-start", "/game-ended", "/go"}) plat::RemoveFile(f + mark);
    {
      std::ofstream s(f + "/BrassWren");
      // The dialog's windows as the game starts (xdotool's status 1: none).
      s << "#!/bin/sh\nids=$(xdotool search --onlyvisible --name '^" << U8(u8"ブラス・レン設定") << "$')\n"
        << "echo \"status $? windows $ids\" > '" << f << "/dialog-at-start'\n";
      // Bounded, so that a stand-in the test lost ends on its own.
      if (c.runsOn)
        s << "i=0\nwhile [ ! -e '" << f << "/go' ] && [ $i -lt " << kWaitMs / 100
          << " ]; do sleep 0.1; i=$((i+1)); done\n";
      s << "echo ended > '" << f << "/game-ended'\n";
    }
    std::string id;
    ASSERT_NO_FATAL_FAILURE(StartAndClick(IDC_LAUNCH, &id));
    EXPECT_EQ(proc_.Wait(kWaitMs), 0) << ReadText(log_);
    for (long long end = bwtest::NowMs() + kWaitMs;
         bwtest::NowMs() < end && ReadText(f + "/dialog-at-start").empty();)
      bwtest::SleepMs(50);
    EXPECT_EQ(ReadText(f + "/dialog-at-start"), "status 1 windows \n");
    if (c.runsOn) {
      EXPECT_EQ(ReadText(f + "/game-ended"), "") << "the launcher waited for the game's end";
      std::ofstream(f + "/go") << "go\n";
    }
    for (long long end = bwtest::NowMs() + kWaitMs; bwtest::NowMs() < end && ReadText(f + "/game-ended").empty();)
      bwtest::SleepMs(50);
    EXPECT_EQ(ReadText(f + "/game-ended"), "ended\n");
  }
}

}  // namespace
