// The real settings launcher under a private Xvfb: its window appears with
// its title, and its start button saves the settings and starts the game
// program that sits beside it (a stub that leaves a mark).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "game/save_data.h"
#include "tests/support/proc.h"

namespace {

const char* const kLauncher = BW_BINARY_DIR "/BrassWren_Dialog";
constexpr int kWaitMs = 20000;  // bounds every wait; a hang fails, never blocks

std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}
bool Copy(const std::string& from, const std::string& to, mode_t mode) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  out.close();
  return in && out && chmod(to.c_str(), mode) == 0;
}
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

class LauncherE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    // The launcher and a stub game, side by side in a game folder.
    launcher_ = folder_.path() + "/BrassWren_Dialog";
    ASSERT_TRUE(Copy(kLauncher, launcher_, 0755));
    std::string stub = folder_.path() + "/BrassWren";
    {
      std::ofstream s(stub);
      s << "#!/bin/sh\necho started > \"" << folder_.path() << "/game-started\"\n";
    }
    ASSERT_EQ(chmod(stub.c_str(), 0755), 0);
    ASSERT_TRUE(x_.Start(1280, 720));
    log_ = folder_.path() + "/launcher.log";
    ASSERT_TRUE(proc_.Start({launcher_}, {"DISPLAY=" + x_.display(), "HOME=" + home_.path(),
                                          "XDG_CONFIG_HOME=" + home_.path() + "/.config",
                                          "XDG_RUNTIME_DIR=" + home_.path(), "NO_AT_BRIDGE=1"},
                            folder_.path(), log_));
  }

  std::string X(const std::string& command) { return bwtest::RunCapture(x_.display(), command); }

  // The dialog's window id and its position on the screen.
  bool FindWindow(std::string* id, int* x, int* y) {
    long long deadline = bwtest::NowMs() + kWaitMs;
    while (bwtest::NowMs() < deadline && proc_.Running()) {
      std::string ids = X("xdotool search --onlyvisible --name '" + U8(u8"ブラス・レン設定") + "'");
      if (!ids.empty()) {
        *id = ids.substr(0, ids.find('\n'));
        std::smatch m;
        std::string geo = X("xdotool getwindowgeometry " + *id);
        if (std::regex_search(geo, m, std::regex("Position: (\\d+),(\\d+)"))) {
          *x = std::stoi(m[1]);
          *y = std::stoi(m[2]);
          return true;
        }
      }
      bwtest::SleepMs(100);
    }
    return false;
  }

  std::string SettingFile() const {
    return home_.path() + "/Documents/" + U8(u8"ブラス・レン") + "/setting.dat";
  }

  bwtest::TempFolder folder_, home_;
  bwtest::XServer x_;
  bwtest::Process proc_;
  std::string launcher_, log_;
};

TEST_F(LauncherE2e, StartButtonSavesTheSettingsAndStartsTheGame) {
  std::string id;
  int wx = 0, wy = 0;
  ASSERT_TRUE(FindWindow(&id, &wx, &wy)) << ReadText(log_);
  std::string name = X("xdotool getwindowname " + id);
  EXPECT_EQ(name, U8(u8"ブラス・レン設定") + "\n");
  EXPECT_FALSE(bwtest::RunCapture(x_.display(), "test -e '" + SettingFile() + "' && echo yes").size());

  // "Start the game" sits at (194, 6) 64 x 13 in dialog units: click its middle.
  X("xdotool mousemove --window " + id + " 339 19 click 1");
  int status = proc_.Wait(kWaitMs);
  ASSERT_EQ(status, 0) << ReadText(log_);

  std::string bytes = ReadText(SettingFile());
  ASSERT_EQ(bytes.size(), kSettingFileSize);
  SettingData d;
  ASSERT_TRUE(DecodeSettingFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &d));
  SettingData defaults;
  InitSettingData(&defaults);
  EXPECT_EQ(bytes.substr(6), std::string(reinterpret_cast<const char*>(&defaults), sizeof defaults));

  long long deadline = bwtest::NowMs() + kWaitMs;
  std::string mark;
  while (bwtest::NowMs() < deadline && (mark = ReadText(folder_.path() + "/game-started")).empty())
    bwtest::SleepMs(100);
  EXPECT_EQ(mark, "started\n");
}

}  // namespace
