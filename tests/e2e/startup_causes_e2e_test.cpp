// The real game when it cannot start: each failure keeps its own message
// and says why on the next line, in UTF-8 on the standard error stream
// (and under the message in its box): no display, a damaged archive. (No
// sound device is no failure: the game plays silently.)
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "tests/e2e/silent_display.h"
#include "tests/support/game_files.h"
#include "tests/support/proc.h"
#include "tools/lib/archive_writer.h"

namespace {

const char* const kGame = BW_BINARY_DIR "/BrassWren";
constexpr int kWaitMs = bwtest::kHangMs;  // bounds every wait; only a hang reaches it

using bwtest::ReadText;
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

enum class Fault { NoDisplay, DamagedArchive };

struct Case {
  const char* label;
  Fault fault;
  std::string message;  // the box's own text (UTF-8)
  std::string cause;    // the start of the line under it
  std::vector<std::string> display = {};  // NoDisplay: the environment that names no display
};

class StartupCauseE2e : public ::testing::TestWithParam<Case> {};

TEST_P(StartupCauseE2e, TheMessageStaysAndTheCauseFollowsIt) {
  const Case& c = GetParam();
  bwtest::TempFolder game, home;
  ASSERT_TRUE(bwtest::WriteStartupFiles(game.path()));
  ASSERT_TRUE(plat::MakeDirectory(home.path() + "/Documents"));
  std::string arc = game.path() + "/ArcFiles/BrassWren.arc";
  std::string cause = c.cause;
  if (c.fault == Fault::DamagedArchive) {
    // The font only in the archive, its packed bytes one short.
    std::string font = game.path() + "/ArcFiles/STGData/texture/font.psd";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::ReadWholeFile(font, bytes));
    ASSERT_TRUE(plat::RemoveFile(font));
    ASSERT_TRUE(tools::WriteArchiveFile(arc, {{"ArcFiles\\STGData\\texture\\font.psd", bytes, 'R', false, +1}}));
    cause += "./ArcFiles/BrassWren.arc: damaged run-length data";  // as the game found it
  }
  bwtest::XServer x;
  std::vector<std::string> env = {"HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.path() + "/.config",
                                  "SDL_AUDIODRIVER=dummy"};
  if (c.fault == Fault::NoDisplay) {
    env.insert(env.end(), c.display.begin(), c.display.end());
  } else {
    ASSERT_TRUE(x.Start(1280, 720));
    env.push_back("DISPLAY=" + x.display());
  }
  std::string log = game.path() + "/game.log";
  bwtest::Process proc;
  ASSERT_TRUE(proc.Start({kGame}, env, game.path(), log));
  // Every box that comes up is answered, until the game ends.
  long long deadline = bwtest::NowMs() + kWaitMs;
  while (proc.Running() && bwtest::NowMs() < deadline) {
    if (c.fault != Fault::NoDisplay) {
      // The box is a window of its own X client, which xdotool's search
      // does not see; the window tree does.
      std::string tree = bwtest::RunCapture(x.display(), "xwininfo -root -children");
      std::istringstream in(tree);
      for (std::string line; std::getline(in, line);) {
        if (line.find("\"Error!!\"") == std::string::npos) continue;
        std::string id = line.substr(line.find_first_not_of(' '));
        id = id.substr(0, id.find(' '));
        bwtest::RunCapture(x.display(), "xdotool key --window " + id + " Return");
      }
    }
    bwtest::SleepMs(200);
  }
  EXPECT_EQ(proc.Wait(kWaitMs), 1);
  std::string text = ReadText(log);
  // "[Error!!] message", then the cause on a line of its own.
  size_t at = text.find("[Error!!] " + c.message + "\n");
  ASSERT_NE(at, std::string::npos) << text;
  std::string next = text.substr(at + 10 + c.message.size() + 1);
  EXPECT_EQ(next.substr(0, cause.size()), cause) << text;
  if (c.fault == Fault::NoDisplay) {
    // Said once: the two boxes' texts and the cause under the first, and
    // nothing else (no line of the video start's own, none of libwayland's).
    const std::string causeLine = next.substr(0, next.find('\n') + 1);
    const std::string second = "[Error!!] " + U8(u8"初期化失敗!!") + "\n";
    EXPECT_EQ(text, "[Error!!] " + c.message + "\n" + causeLine + second) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, StartupCauseE2e,
    ::testing::Values(
        // No server there, and SDL told to use X11.
        Case{"NoDisplay", Fault::NoDisplay,
             U8(u8"グラフィックカード・モニタ・モニタ設定のいずれかが基準を満たしていません"), "video: ",
             {"DISPLAY=:59999", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11"}},
        // SDL left to choose: its drivers without a screen are refused, and
        // the box, which needs a display, is on stderr only.
        Case{"NoServer", Fault::NoDisplay,
             U8(u8"グラフィックカード・モニタ・モニタ設定のいずれかが基準を満たしていません"),
             "video: cannot open the display :59999\n", {"DISPLAY=:59999", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}},
        Case{"DisplayNotSet", Fault::NoDisplay,
             U8(u8"グラフィックカード・モニタ・モニタ設定のいずれかが基準を満たしていません"),
             "video: cannot open the display (DISPLAY is not set)\n",
             {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}},
        Case{"DamagedArchive", Fault::DamagedArchive, U8(u8"フォントデータ読込失敗!!"),
             "ArcFiles\\STGData\\texture\\font.psd: in "}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.label); });

// The launcher without a display: one line says so, and nothing else
// speaks of the display.
TEST(LauncherWithoutDisplay, SaysSoInOneLine) {
  bwtest::SilentDisplay silent(false);
  ASSERT_TRUE(silent.ok());
  const struct {
    std::vector<std::string> env;
    std::string line;
  } cases[] = {
      {{"DISPLAY=:59999", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}, "BrassWren_Dialog: cannot open the display :59999\n"},
      {{"DISPLAY=" + silent.display(), "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="},
       "BrassWren_Dialog: the display " + silent.display() + " does not answer\n"},
      {{"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="},
       "BrassWren_Dialog: cannot open the display (DISPLAY is not set)\n"},
  };
  for (const auto& c : cases) {
    bwtest::TempFolder game, home;
    ASSERT_TRUE(bwtest::WriteStartupFiles(game.path()));
    std::vector<std::string> env = {"HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.path() + "/.config"};
    env.insert(env.end(), c.env.begin(), c.env.end());
    const std::string log = game.path() + "/launcher.log";
    bwtest::Process proc;
    ASSERT_TRUE(proc.Start({BW_BINARY_DIR "/BrassWren_Dialog"}, env, game.path(), log));
    EXPECT_EQ(proc.Wait(kWaitMs), 1);
    const std::string text = ReadText(log);
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
    size_t lines = 0;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
      lines += l.find("the display") != std::string::npos || l.find("video:") != std::string::npos;
    EXPECT_EQ(lines, 1u) << text;
  }
}

// A server with no other client resets when its last one leaves, and
// refuses the connections that come while it does: the launcher's check of
// the display leaves its connection open until GTK's own is made.
TEST(LauncherDisplay, TheServerKeepsAClientUntilTheDialogsConnection) {
  bwtest::CountingDisplay display;  // refuses each setup, so the launcher ends
  ASSERT_TRUE(display.ok());
  bwtest::TempFolder game, home;
  ASSERT_TRUE(bwtest::WriteStartupFiles(game.path()));
  const std::string log = game.path() + "/launcher.log";
  bwtest::Process proc;
  ASSERT_TRUE(proc.Start({BW_BINARY_DIR "/BrassWren_Dialog"},
                         {"HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.path() + "/.config",
                          "DISPLAY=" + display.display(), "WAYLAND_DISPLAY=", "GDK_BACKEND=x11", "SDL_VIDEODRIVER="},
                         game.path(), log));
  EXPECT_EQ(proc.Wait(kWaitMs), 1) << ReadText(log);
  EXPECT_NE(ReadText(log).find("BrassWren_Dialog: cannot open the display " + display.display() + "\n"),
            std::string::npos)
      << ReadText(log);
  // The check's connection, then GTK's; then, the check's connection let go
  // once GTK's is made (and refused here), the video's check and SDL's.
  const std::vector<int> open = display.OpenAtEachConnection();
  ASSERT_GE(open.size(), 3u) << ReadText(log);
  EXPECT_EQ(open[0], 0);
  EXPECT_EQ(open[1], 1) << "the check's connection was closed before GTK's came";
  EXPECT_EQ(open[2], 0) << "the check's connection outlived GTK's";
}

}  // namespace
