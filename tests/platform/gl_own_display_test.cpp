// The X server of a GL test program's own (tests/support/gl_device.h).
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/gpu.h"
#include "tests/support/gl_device.h"
#include "tests/support/proc.h"

namespace {

using bwtest::ReadText;

// The Xvfb that the process parent started, 0 when there is none.
pid_t XvfbOf(pid_t parent) {
  pid_t found = 0;
  if (DIR* d = opendir("/proc")) {
    while (dirent* e = readdir(d)) {
      const pid_t pid = pid_t(std::atoi(e->d_name));
      if (pid <= 0) continue;
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string line;
      std::getline(stat, line);
      // pid (comm) state ppid ...
      const size_t close = line.rfind(')');
      if (close == std::string::npos || line.find("(Xvfb)") == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 1));
      std::string state;
      pid_t ppid = 0;
      rest >> state >> ppid;
      if (ppid == parent) found = pid;
    }
    closedir(d);
  }
  return found;
}

// Whether pid is an Xvfb still running (not ended, nor waiting to be reaped).
bool XvfbRunning(pid_t pid) {
  std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
  std::string argv0;
  std::getline(cmdline, argv0, '\0');
  return argv0.find("Xvfb") != std::string::npos;
}

// The server ends with its program, as the program ends or killed (a
// crash, ctest's time limit), so none is left on the machine; and until
// then it serves the program's GL devices.
TEST(GlOwnDisplay, TheServerEndsWithItsProgramHoweverThatEnds) {
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed" : "ended");
    bwtest::TempFolder scratch;
    const std::string log = scratch.path() + "/child.log";
    bwtest::Process child;
    ASSERT_TRUE(child.Start({bwtest::SelfPath(), "--gtest_also_run_disabled_tests",
                             "--gtest_filter=GlOwnDisplay.DISABLED_Child"},
                            {std::string("BW_OWN_DISPLAY_CHILD=") + (killed ? "wait" : "end"),
                             "GTEST_TOTAL_SHARDS=1", "GTEST_SHARD_INDEX=0"},
                            scratch.path(), log));
    for (long long end = bwtest::NowMs() + bwtest::kHangMs;
         bwtest::NowMs() < end && child.Running() && ReadText(log).find("device made\n") == std::string::npos;)
      bwtest::SleepMs(10);
    ASSERT_NE(ReadText(log).find("device made\n"), std::string::npos) << ReadText(log);
    const pid_t server = XvfbOf(child.pid());
    ASSERT_GT(server, 0) << "no Xvfb of the program's own\n" << ReadText(log);
    if (killed) {
      child.Kill();
    } else {
      // Until now it waited, so that its server could be found while it is
      // still the server's parent.
      std::ofstream(scratch.path() + "/go").put('\n');
      EXPECT_EQ(child.Wait(bwtest::kHangMs), 0) << ReadText(log);
    }
    for (long long end = bwtest::NowMs() + bwtest::kHangMs; bwtest::NowMs() < end && XvfbRunning(server);)
      bwtest::SleepMs(20);
    EXPECT_FALSE(XvfbRunning(server)) << "its program is gone, and the server " << server << " runs on";
  }
}

TEST(GlOwnDisplay, DISABLED_Child) {
  const char* how = std::getenv("BW_OWN_DISPLAY_CHILD");
  if (!how) GTEST_SKIP() << "run by GlOwnDisplay";
  std::string why;
  gpu::Device* d = bwtest::OpenGlDevice(16, 16, &why);
  ASSERT_NE(d, nullptr) << why;
  ASSERT_TRUE(d->Clear(gpu::kClearTarget, 0xFF204060, 1.0f, 0));
  std::printf("device made\n");
  std::fflush(stdout);
  if (std::string(how) == "end") {
    for (long long end = bwtest::NowMs() + bwtest::kHangMs;
         bwtest::NowMs() < end && !std::ifstream("go").good();)
      bwtest::SleepMs(10);
    gpu::DestroyDevice(d);
    return;
  }
  for (long long end = bwtest::NowMs() + bwtest::kHangMs; bwtest::NowMs() < end;)
    bwtest::SleepMs(50);  // the parent's kill ends this
}

}  // namespace
