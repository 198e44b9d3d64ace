// The real video start-up and the check for a display that has gone away.
// Video starts once a process, so each case runs in a child of its own.
#include <SDL.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/msgbox.h"
#include "platform/window.h"
#include "tests/support/proc.h"

namespace {

using bwtest::ReadText;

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
  // Only the X11 driver, and no compositor to try first, unless env says otherwise.
  std::vector<std::string> all = {"SDL_VIDEODRIVER=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=",
                                  "BW_VIDEO_SCRATCH=" + scratch.path(), "GTEST_TOTAL_SHARDS=1", "GTEST_SHARD_INDEX=0"};
  all.insert(all.end(), env.begin(), env.end());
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
  EXPECT_EQ(child.Wait(bwtest::kHangMs), 0) << ReadText(log);
  EXPECT_NE(ReadText(log).find("started: 0\ncause: video: cannot open the display " + display + "\n"),
            std::string::npos)
      << ReadText(log);
}

TEST(SdlVideo, DISABLED_StartChild) {
  if (!getenv("BW_VIDEO_SCRATCH")) GTEST_SKIP() << "run by SdlVideo";
  const bool started = plat::EnsureSdlVideo();
  const char* driver = SDL_GetCurrentVideoDriver();
  std::printf("started: %d\ncause: %s\ndriver: %s\n", int(started), plat::TakeFailureCause().c_str(),
              driver ? driver : "(none)");
  std::fflush(stdout);
}

// A driver without a screen asked for by name is kept, also where no
// runtime folder tells of a compositor.
TEST(SdlVideo, AnAskedForScreenlessDriverIsKeptWithoutARuntimeFolder) {
  for (const std::string driver : {"offscreen", "dummy"}) {
    bwtest::TempFolder scratch;
    bwtest::Process child;
    std::string log;
    ASSERT_TRUE(StartChild("StartChild", {"SDL_VIDEODRIVER=" + driver, "DISPLAY=", "XDG_RUNTIME_DIR="}, scratch, &log,
                           &child));
    EXPECT_EQ(child.Wait(bwtest::kHangMs), 0) << ReadText(log);
    EXPECT_NE(ReadText(log).find("started: 1\ncause: \ndriver: " + driver + "\n"), std::string::npos) << ReadText(log);
  }
}

// Each client's connections to the server whose audit log is at path, in
// order: '+' a connection made, '-' one closed.
std::map<std::string, std::string> ConnectionsByPid(const std::string& path) {
  std::map<std::string, std::string> byPid;
  for (const bwtest::XClientEvent& e : bwtest::XClientEvents(path)) byPid[e.pid] += e.connected ? '+' : '-';
  return byPid;
}

// Until the server has seen every connection of the process pid end (one
// that has ended: what it made is in the log).
bool AllConnectionsEnded(const std::string& auditLog, const std::string& pid) {
  for (long long end = bwtest::NowMs() + bwtest::kHangMs; bwtest::NowMs() < end; bwtest::SleepMs(20)) {
    const std::string seq = ConnectionsByPid(auditLog)[pid];
    if (std::count(seq.begin(), seq.end(), '+') == std::count(seq.begin(), seq.end(), '-')) return true;
  }
  return false;
}

// A connection of the test's own that the server has taken (it answered
// the setup with "Success"), made again while the server resets and drops
// it: the server does not reset while it is open. -1 when none is taken.
int TakenConnection(const std::string& display) {
  sockaddr_un un{};
  un.sun_family = AF_UNIX;
  std::snprintf(un.sun_path, sizeof un.sun_path, "/tmp/.X11-unix/X%s", display.substr(1).c_str());
  for (long long end = bwtest::NowMs() + bwtest::kHangMs; bwtest::NowMs() < end; bwtest::SleepMs(20)) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const unsigned char setup[12] = {'l', 0, 11, 0};
    unsigned char answer = 0;
    pollfd p{fd, POLLIN, 0};
    if (connect(fd, reinterpret_cast<sockaddr*>(&un), sizeof un) == 0 &&
        send(fd, setup, sizeof setup, MSG_NOSIGNAL) == ssize_t(sizeof setup) &&
        poll(&p, 1, int(std::max(end - bwtest::NowMs(), 0LL))) == 1 && recv(fd, &answer, 1, 0) == 1 && answer == 1)
      return fd;
    close(fd);
  }
  return -1;
}

// On a server with no other client, which resets when its last client
// leaves and refuses connections while it does, the video starts each
// time: from its first connection to its last one the program keeps one
// open, so the server never finds itself without a client.
TEST(SdlVideo, ABareServerNeverLosesItsOnlyClientWhileTheVideoStarts) {
  bwtest::TempFolder serverFolder;
  const std::string audit = serverFolder.path() + "/audit.log";
  bwtest::XServer x;
  ASSERT_TRUE(x.Start(320, 240, audit));
  std::vector<std::string> pids;
  for (int i = 0; i < 10; ++i) {
    // The last start's end reset the server, which on a busy machine can
    // take longer than the video's wait for an answer (the keymap is
    // compiled again): the test's own connection, taken once the server is
    // done with that, keeps it from resetting until the start has one of
    // its own, and is closed then.
    const int mine = TakenConnection(x.display());
    ASSERT_GE(mine, 0) << "start " << i << ": the server takes no connection";
    bwtest::TempFolder scratch;
    bwtest::Process child;
    std::string log;
    const bool started = StartChild("StartChild", {"DISPLAY=" + x.display()}, scratch, &log, &child);
    if (started) {
      const std::string pid = std::to_string(child.pid());
      for (long long end = bwtest::NowMs() + bwtest::kHangMs;
           bwtest::NowMs() < end && child.Running() && ConnectionsByPid(audit)[pid].empty();)
        bwtest::SleepMs(5);
      pids.push_back(pid);
    }
    close(mine);
    ASSERT_TRUE(started);
    ASSERT_EQ(child.Wait(bwtest::kHangMs), 0) << "start " << i << ": " << ReadText(log);
    EXPECT_NE(ReadText(log).find("started: 1\ncause: \ndriver: x11\n"), std::string::npos)
        << "start " << i << ": " << ReadText(log);
  }
  EXPECT_TRUE(AllConnectionsEnded(audit, pids.back())) << ReadText(audit);
  const std::map<std::string, std::string> byPid = ConnectionsByPid(audit);
  for (const std::string& pid : pids) {
    const auto it = byPid.find(pid);
    ASSERT_NE(it, byPid.end()) << "no connection of " << pid << " in\n" << ReadText(audit);
    const std::string& seq = it->second;
    int open = 0;
    bool emptied = false;
    for (size_t i = 0; i < seq.size() && i <= seq.rfind('+'); ++i) {
      open += seq[i] == '+' ? 1 : -1;
      if (open == 0 && i < seq.rfind('+')) emptied = true;
    }
    EXPECT_FALSE(emptied) << pid << ": " << seq << "\n" << ReadText(audit);
  }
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
  for (long long end = bwtest::NowMs() + bwtest::kHangMs;
       bwtest::NowMs() < end && child.Running() && ReadText(log).find("gone: ") == std::string::npos;)
    bwtest::SleepMs(20);
  ASSERT_NE(ReadText(log).find("gone: 0\n"), std::string::npos) << ReadText(log);
  x.Stop();
  std::ofstream(scratch.path() + "/stopped") << "stopped\n";
  EXPECT_EQ(child.Wait(bwtest::kHangMs), 0) << ReadText(log);
  EXPECT_NE(ReadText(log).find("gone: 0\ngone after the server: 1\n"), std::string::npos) << ReadText(log);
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
  for (long long end = bwtest::NowMs() + bwtest::kHangMs; bwtest::NowMs() < end && access(stopped.c_str(), F_OK) != 0;)
    bwtest::SleepMs(10);
  // The server has been reaped, so its end of the connection is closed.
  std::printf("gone after the server: %d\n", int(plat::SdlDisplayGone(w)));
  std::fflush(stdout);
  ::_exit(0);  // nothing more may touch the dead connection
}

}  // namespace
