// The real video start-up and the check for a display that has gone away.
// Video starts once a process, so each case runs in a child of its own.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/msgbox.h"
#include "platform/window.h"
#include "tests/support/proc.h"

namespace {

std::string ReadLog(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// A display number no server is listening on (nor has its lock).
std::string UnusedDisplay() {
  for (int n = 917; n < 1017; ++n) {
    struct stat st;
    const std::string number = std::to_string(n);
    if (stat(("/tmp/.X11-unix/X" + number).c_str(), &st) != 0 && stat(("/tmp/.X" + number + "-lock").c_str(), &st) != 0)
      return ":" + number;
  }
  return "";
}

// Starts SdlVideo.DISABLED_<name> of this program as a child, its output
// going to *logPath.
bool StartChild(const std::string& name, const std::vector<std::string>& env, const bwtest::TempFolder& scratch,
                std::string* logPath, bwtest::Process* child) {
  *logPath = scratch.path() + "/child.log";
  std::vector<std::string> all = env;
  // Only the X11 driver, and no compositor to try first.
  all.insert(all.end(), {"SDL_VIDEODRIVER=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=", "BW_VIDEO_SCRATCH=" + scratch.path(),
                         "GTEST_TOTAL_SHARDS=1", "GTEST_SHARD_INDEX=0"});
  return child->Start({bwtest::SelfPath(), "--gtest_also_run_disabled_tests", "--gtest_filter=SdlVideo.DISABLED_" + name},
                      all, scratch.path(), *logPath);
}

// A display nobody serves: the start fails, and the cause the error box
// shows names the display.
TEST(SdlVideo, ADisplayNobodyServesFailsWithItsName) {
  const std::string display = UnusedDisplay();
  ASSERT_FALSE(display.empty());
  bwtest::TempFolder scratch;
  bwtest::Process child;
  std::string log;
  ASSERT_TRUE(StartChild("StartChild", {"DISPLAY=" + display}, scratch, &log, &child));
  EXPECT_EQ(child.Wait(30000), 0) << ReadLog(log);
  EXPECT_NE(ReadLog(log).find("started: 0\ncause: video: cannot open the display " + display + "\n"),
            std::string::npos)
      << ReadLog(log);
}

TEST(SdlVideo, DISABLED_StartChild) {
  if (!getenv("BW_VIDEO_SCRATCH")) GTEST_SKIP() << "run by SdlVideo";
  const bool started = plat::EnsureSdlVideo();
  std::printf("started: %d\ncause: %s\n", int(started), plat::TakeFailureCause().c_str());
  std::fflush(stdout);
}

// A window on a server that then ends: the display is there while the
// server runs and gone once it has ended.
TEST(SdlVideo, AWindowsDisplayIsGoneOnceItsServerEnds) {
  bwtest::XServer x;
  ASSERT_TRUE(x.Start(320, 240));
  bwtest::TempFolder scratch;
  bwtest::Process child;
  std::string log;
  ASSERT_TRUE(StartChild("GoneChild", {"DISPLAY=" + x.display()}, scratch, &log, &child));
  for (long long end = bwtest::NowMs() + 30000;
       bwtest::NowMs() < end && child.Running() && ReadLog(log).find("gone: ") == std::string::npos;)
    bwtest::SleepMs(20);
  ASSERT_NE(ReadLog(log).find("gone: 0\n"), std::string::npos) << ReadLog(log);
  x.Stop();
  std::ofstream(scratch.path() + "/stopped") << "stopped\n";
  EXPECT_EQ(child.Wait(30000), 0) << ReadLog(log);
  EXPECT_NE(ReadLog(log).find("gone: 0\ngone after the server: 1\n"), std::string::npos) << ReadLog(log);
}

TEST(SdlVideo, DISABLED_GoneChild) {
  const char* scratch = getenv("BW_VIDEO_SCRATCH");
  if (!scratch) GTEST_SKIP() << "run by SdlVideo";
  ASSERT_TRUE(plat::EnsureSdlVideo());
  SDL_Window* w = SDL_CreateWindow("gone", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
  ASSERT_NE(w, nullptr) << SDL_GetError();
  std::printf("gone: %d\n", int(plat::SdlDisplayGone(w)));
  std::fflush(stdout);
  const std::string stopped = std::string(scratch) + "/stopped";
  for (long long end = bwtest::NowMs() + 30000; bwtest::NowMs() < end && access(stopped.c_str(), F_OK) != 0;)
    bwtest::SleepMs(10);
  // The server has been reaped, so its end of the connection is closed.
  std::printf("gone after the server: %d\n", int(plat::SdlDisplayGone(w)));
  std::fflush(stdout);
  ::_exit(0);  // nothing more may touch the dead connection
}

}  // namespace
