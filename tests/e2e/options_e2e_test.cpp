// The options menu in the real game on the demo data under a private Xvfb,
// on a fresh account (a home without a documents folder): OPTIONS from the
// title, the difficulty and the music volume changed with the keys, the menu
// left by its exit row; "setting.dat" holds both in the documents folder the
// game made, and a save from the real launcher afterwards keeps them.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "framework/display_modes.h"
#include "game/game_main.h"
#include "game/game_options.h"
#include "game/save_data.h"
#include "game/setting_table.h"
#include "launcher/wnd_dialog_setting.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "tests/support/proc.h"
#include "tools/lib/demo_data.h"
#include "tools/lib/demo_screens.h"

namespace {

const char* const kGame = BW_BINARY_DIR "/BrassWren";
const char* const kLauncher = BW_BINARY_DIR "/BrassWren_Dialog";
constexpr int kWaitMs = bwtest::kHangMs;  // bounds every wait; only a hang reaches it
constexpr int kScreenW = 1920, kScreenH = 1080;

using bwtest::ReadText;
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// The X screen as RGB bytes, read back from ImageMagick's import.
struct Shot {
  std::string rgb;
  int x0 = 0, y0 = 0;  // the game window's client origin on the screen
  bool ok() const { return rgb.size() == size_t(kScreenW) * kScreenH * 3; }
  int Count(int x, int y, int w, int h, const std::function<bool(int, int, int)>& pred) const {
    int n = 0;
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) {
        size_t k = (size_t(y0 + j) * kScreenW + size_t(x0 + i)) * 3;
        if (pred(uint8_t(rgb[k]), uint8_t(rgb[k + 1]), uint8_t(rgb[k + 2]))) ++n;
      }
    return n;
  }
};

// The demo's cursors are brass; the dimmed value cursors are darker.
bool Brass(int r, int g, int b) { return r > 170 && g > 120 && g < 200 && b < 110; }

// Where the launcher's GTK dialog puts two of its controls: the dialog the
// program shows, built in a child with the same environment and read back
// from its widgets.
bool MeasureControls(const std::vector<std::string>& env, int idA, int idB, plat::DialogRect* a,
                     plat::DialogRect* b) {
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
        std::string text;
        for (int want : {idA, idB})
          for (const plat::DialogControlGeometry& c : dialog->Geometry().controls)
            if (c.id == want)
              text += std::to_string(c.alloc.x) + " " + std::to_string(c.alloc.y) + " " +
                      std::to_string(c.alloc.w) + " " + std::to_string(c.alloc.h) + " ";
        text += "end\n";
        status = write(fds[1], text.data(), text.size()) == ssize_t(text.size()) ? 0 : 1;
      }
    }
    _exit(status);
  }
  close(fds[1]);
  std::string text;
  long long deadline = bwtest::NowMs() + kWaitMs;
  while (text.find('\n') == std::string::npos) {
    pollfd p{fds[0], POLLIN, 0};
    int left = int(deadline - bwtest::NowMs());
    if (left <= 0 || poll(&p, 1, left) <= 0) break;
    char buf[256];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, size_t(n));
  }
  close(fds[0]);
  kill(pid, SIGKILL);
  int st = 0;
  waitpid(pid, &st, 0);
  std::istringstream in(text);
  return bool(in >> a->x >> a->y >> a->w >> a->h >> b->x >> b->y >> b->w >> b->h);
}

class OptionsE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(tools::WriteDemo(game_.path(), &error)) << error;
    ASSERT_TRUE(x_.Start(kScreenW, kScreenH));
    log_ = game_.path() + "/game.log";
  }
  std::vector<std::string> Env() const {
    return {"DISPLAY=" + x_.display(), "HOME=" + home_.path(), "XDG_CONFIG_HOME=" + home_.path() + "/.config",
            "XDG_RUNTIME_DIR=" + home_.path(), "NO_AT_BRIDGE=1", "SDL_AUDIODRIVER=dummy"};
  }

  std::string X(const std::string& command) { return bwtest::RunCapture(x_.display(), command); }

  // A window by its title, focused, and its client origin.
  bool FindWindow(const std::string& title, bwtest::Process& proc, std::string* id) {
    long long deadline = bwtest::NowMs() + kWaitMs;
    while (bwtest::NowMs() < deadline && proc.Running()) {
      std::string ids = X("xdotool search --onlyvisible --name '" + title + "'");
      if (!ids.empty()) {
        *id = ids.substr(0, ids.find('\n'));
        if (X("sh -c 'xdotool windowfocus --sync " + *id + " && echo focused'").empty()) {
          bwtest::SleepMs(100);
          continue;
        }
        std::smatch m;
        std::string geo = X("xdotool getwindowgeometry " + *id);
        if (std::regex_search(geo, m, std::regex("Position: (\\d+),(\\d+)"))) {
          x0_ = std::stoi(m[1]);
          y0_ = std::stoi(m[2]);
          return true;
        }
      }
      bwtest::SleepMs(100);
    }
    return false;
  }
  Shot Take() {
    Shot s;
    std::string file = game_.path() + "/shot.rgb";
    X("import -window root -depth 8 rgb:" + file);
    s.rgb = ReadText(file);
    s.x0 = x0_;
    s.y0 = y0_;
    return s;
  }
  bool WaitFor(const std::function<bool(const Shot&)>& pred, int waitMs = kWaitMs) {
    long long deadline = bwtest::NowMs() + waitMs;
    while (bwtest::NowMs() < deadline && proc_.Running()) {
      Shot s = Take();
      if (s.ok() && pred(s)) return true;
      bwtest::SleepMs(200);
    }
    return false;
  }
  // Held across a few frames but shorter than the key repeat (300 ms).
  void Press(const std::string& key) {
    X("sh -c 'xdotool keydown " + key + "; sleep 0.15; xdotool keyup " + key + "; sleep 0.15'");
  }
  // A cursor image's top-left at (x, y) of the 1280 x 720 picture.
  static bool CursorAt(const Shot& s, float x, float y, int size) {
    return s.Count(int(x), int(y), size, size, Brass) > size * size / 5;
  }
  // Of several places a cursor may be, the one it covers most; -1 when it
  // is at none of them.
  static int Where(const Shot& s, const std::vector<std::pair<float, float>>& spots, int size) {
    int best = -1, most = size * size / 5;
    for (size_t i = 0; i < spots.size(); ++i) {
      int n = s.Count(int(spots[i].first), int(spots[i].second), size, size, Brass);
      if (n > most) {
        most = n;
        best = int(i);
      }
    }
    return best;
  }
  // A decide, given again when the screen it leads to has not come and the
  // one it was given on is still there (a dropped key).
  bool Decide(const std::function<bool(const Shot&)>& before, const std::function<bool(const Shot&)>& after) {
    for (long long end = bwtest::NowMs() + kWaitMs; bwtest::NowMs() < end && proc_.Running();) {
      Press("z");
      if (WaitFor(after, 15000)) return true;
      Shot s = Take();
      if (!s.ok() || !before(s)) return WaitFor(after);
    }
    return false;
  }
  // Steps a cursor to where it should be: a screenshot says where it is,
  // step(where) names the key that brings it closer ("" once it is there).
  // A busy machine may drop a key or repeat one; the next look corrects it.
  bool StepTo(const std::function<int(const Shot&)>& where, const std::function<std::string(int)>& step) {
    for (int tries = 0; tries < 60 && proc_.Running(); ++tries) {
      Shot s = Take();
      if (!s.ok()) continue;
      std::string key = step(where(s));
      if (key.empty()) return true;
      Press(key);
      bwtest::SleepMs(300);
    }
    return false;
  }

  std::string SettingFile() const { return home_.path() + "/Documents/" + U8(u8"ブラス・レン") + "/setting.dat"; }
  bool Saved(SettingData* d) {
    std::string bytes = ReadText(SettingFile());
    return DecodeSettingFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), d);
  }

  bwtest::TempFolder game_, home_;
  bwtest::XServer x_;
  bwtest::Process proc_;
  std::string log_;
  int x0_ = 0, y0_ = 0;
};

TEST_F(OptionsE2e, DifficultyAndMusicVolumeAreSavedAndTheLauncherKeepsThem) {
  using namespace options;
  ASSERT_TRUE(proc_.Start({kGame}, Env(), game_.path(), log_));
  std::string id;
  ASSERT_TRUE(FindWindow("ver\\.", proc_, &id)) << ReadText(log_);

  // The logo and the opening end by themselves; then the title's cursor.
  // The cursors' images show kArrowDrop (arrows) and kValueDrop (diamonds,
  // knobs) below where the game draws them.
  const float arrow = tools::kArrowDrop, value = tools::kValueDrop;
  std::vector<std::pair<float, float>> titleItems;
  for (float x : kTitleCursorX) titleItems.push_back({x, kTitleCursorY + arrow});
  auto titleItem = [&](const Shot& s) { return Where(s, titleItems, 30); };
  ASSERT_TRUE(WaitFor([&](const Shot& s) { return titleItem(s) == 0; })) << ReadText(log_);

  // The options menu: the row cursor on the difficulty, Normal chosen.
  std::vector<std::pair<float, float>> rows, difficulties, lines, knobs;
  for (float y : kRowY) rows.push_back({kRowX, y + arrow});
  for (float x : kDifficultyX) difficulties.push_back({x, kDifficultyY + value});
  for (float y : kVolumeLineY) lines.push_back({kVolumeLineX, y + value});
  for (float x : kKnobX) knobs.push_back({x, kVolumeLineY[2] + value});
  auto row = [&](const Shot& s) { return Where(s, rows, 30); };
  auto difficulty = [&](const Shot& s) { return Where(s, difficulties, 20); };
  // The title falls back to the logo 35 s after it came, moves or not: on a
  // slow machine the steps to OPTIONS can miss that, so they start again at
  // the next title.
  bool opened = false;
  for (int attempt = 0; attempt < 3 && !opened && proc_.Running(); ++attempt) {
    if (!WaitFor([&](const Shot& s) { return titleItem(s) >= 0; })) break;
    if (!StepTo(titleItem, [](int i) { return i == 1 || i < 0 ? "" : i > 1 ? "Left" : "Right"; })) continue;
    if (Shot now = Take(); !now.ok() || titleItem(now) != 1) continue;
    opened = Decide([&](const Shot& s) { return titleItem(s) == 1; },
                    [&](const Shot& s) { return row(s) == kRowDifficulty && difficulty(s) == 1; });
  }
  ASSERT_TRUE(opened) << ReadText(log_);
  EXPECT_FALSE(plat::FileExists(home_.path() + "/Documents"));  // reading makes nothing
  ASSERT_TRUE(StepTo(difficulty, [](int i) { return i == 2 ? "" : "Right"; }));  // Hard

  // Down to the music line, then left to level 17 of 20.
  auto line = [&](const Shot& s) { return row(s) == kRowVolumes ? Where(s, lines, 20) : row(s) > kRowVolumes ? 3 : -1; };
  ASSERT_TRUE(StepTo(line, [](int l) { return l == 2 ? "" : l > 2 ? "Up" : "Down"; }));
  auto knob = [&](const Shot& s) { return Where(s, knobs, 20); };
  ASSERT_TRUE(StepTo(knob, [](int i) { return i == 17 ? "" : i > 17 ? "Left" : "Right"; }));
  EXPECT_TRUE(ReadText(SettingFile()).empty());  // written only when the menu is left

  // Up through the lines and rows to the exit row, and decide.
  ASSERT_TRUE(StepTo(row, [](int r) { return r == kRowExit ? "" : "Up"; }));
  // Back on the title, its cursor still on OPTIONS.
  ASSERT_TRUE(Decide([&](const Shot& s) { return row(s) == kRowExit; },
                     [&](const Shot& s) { return titleItem(s) == 1; }))
      << ReadText(log_);

  SettingData d;
  ASSERT_TRUE(Saved(&d));
  const float music = GetSettingTable()->VolumeLevelList[17];
  EXPECT_EQ(d.difficulty, 2);
  EXPECT_EQ(d.bgmVolume, music);
  EXPECT_EQ(d.masterVolume, 0.92f);
  EXPECT_EQ(d.seVolume, 1.0f);
  // Esc is read once a frame: a slow frame may miss a short press.
  int status = -1;
  for (int i = 0; i < 5 && status < 0; ++i) {
    Press("Escape");
    status = proc_.Wait(4000);
  }
  ASSERT_EQ(status < 0 ? proc_.Wait(kWaitMs) : status, 0) << ReadText(log_);

  // The launcher saves what its dialog shows and keeps the rest: simplified
  // background ticked, then "apply and close".
  plat::DialogRect simple, apply;
  ASSERT_TRUE(MeasureControls(Env(), IDC_SIMPLE_BG, IDC_APPLY, &simple, &apply));
  EXPECT_EQ(d.simpleBackground, 0);
  bwtest::Process launcher;
  const std::string launcherLog = game_.path() + "/launcher.log";
  ASSERT_TRUE(launcher.Start({kLauncher}, Env(), game_.path(), launcherLog));
  std::string dialog;
  ASSERT_TRUE(FindWindow(U8(u8"ブラス・レン設定"), launcher, &dialog)) << ReadText(launcherLog);
  bwtest::SleepMs(300);  // drawn
  auto click = [&](const plat::DialogRect& r) {
    X("xdotool mousemove --window " + dialog + " " + std::to_string(r.x + r.w / 2) + " " +
      std::to_string(r.y + r.h / 2) + " click 1");
    bwtest::SleepMs(200);
  };
  click(simple);
  click(apply);
  ASSERT_EQ(launcher.Wait(kWaitMs), 0) << ReadText(launcherLog);
  ASSERT_TRUE(Saved(&d));
  EXPECT_EQ(d.simpleBackground, 1);
  EXPECT_EQ(d.difficulty, 2);
  EXPECT_EQ(d.bgmVolume, music);
  EXPECT_EQ(d.masterVolume, 0.92f);
  EXPECT_EQ(d.seVolume, 1.0f);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(d.padButton[i], 1 << i);
}

}  // namespace
