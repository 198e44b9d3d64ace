#include "platform/signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/silent_display.h"
#include "support/proc.h"

namespace {

using bwtest::ReadText;

// A display socket whose server takes each connection and closes it at
// once, as a dying server does while its socket is still there.
class ClosingDisplay {
 public:
  ClosingDisplay() {
    fd_ = bwtest::ListenOnFreeDisplay(4500, 4600, &path_, &display_);
    if (fd_ >= 0) accepter_ = std::thread([this] {
        for (int c; (c = accept(fd_, nullptr, nullptr)) >= 0;) close(c);
      });
  }
  ~ClosingDisplay() {
    if (fd_ < 0) return;
    shutdown(fd_, SHUT_RDWR);
    accepter_.join();
    close(fd_);
    unlink(path_.c_str());
  }
  bool ok() const { return fd_ >= 0; }
  const std::string& display() const { return display_; }

 private:
  int fd_ = -1;
  std::string path_, display_;
  std::thread accepter_;
};

// Connects as a client of the display: a socket of this process whose peer
// is the display's socket in the file system.
int ConnectTo(const std::string& display) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un un{};
  un.sun_family = AF_UNIX;
  std::snprintf(un.sun_path, sizeof un.sun_path, "/tmp/.X11-unix/X%s", display.substr(display.find(':') + 1).c_str());
  if (connect(fd, reinterpret_cast<sockaddr*>(&un), sizeof un) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

struct FaultRun {
  int status;
  std::string output;
};

// sent: the signal the parent sends once the child is ready, 0 for a real
// fault of the child's own.
FaultRun FaultInChild(const std::string& display, bool connect, int sent = 0) {
  bwtest::TempFolder scratch;
  const std::string log = scratch.path() + "/child.log";
  bwtest::Process child;
  EXPECT_TRUE(child.Start({bwtest::SelfPath(), "--gtest_also_run_disabled_tests",
                           "--gtest_filter=GameFault.DISABLED_FaultChild"},
                          {"BW_FAULT_CHILD=" + std::string(connect ? "connect" : "alone"), "DISPLAY=" + display,
                           "BW_FAULT_SENT=" + std::to_string(sent), "GTEST_TOTAL_SHARDS=1", "GTEST_SHARD_INDEX=0"},
                          scratch.path(), log));
  if (sent) {
    for (long long end = bwtest::NowMs() + bwtest::kHangMs;
         bwtest::NowMs() < end && child.Running() && ReadText(log).find("ready\n") == std::string::npos;)
      bwtest::SleepMs(10);
    EXPECT_NE(ReadText(log).find("ready\n"), std::string::npos) << ReadText(log);
    EXPECT_TRUE(child.Signal(sent)) << ReadText(log);
  }
  const int status = child.Wait(bwtest::kHangMs);
  return {status, ReadText(log)};
}

std::string LostLine(const std::string& display) {
  return "the connection to the display " + display + " is lost; ending\n";
}

// A fault while the local display's server is gone ends the game with the
// lost display's line and status 1; while it is there, the fault is the
// crash it is.
TEST(GameFault, TheLostDisplayIsToldOnlyWhenItsServerIsGone) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers keep their own fault handlers";
#endif
  bwtest::XServer x;
  ASSERT_TRUE(x.Start(64, 64));
  bwtest::SilentDisplay other(false);
  ClosingDisplay closing;
  ASSERT_TRUE(other.ok());
  ASSERT_TRUE(closing.ok());
  // Nothing serves this one; the display whose number ends it does.
  const std::string gone = ":1" + other.display().substr(1);
  if (!bwtest::DisplaySocketFree(std::stoi(gone.substr(1)))) GTEST_SKIP() << gone << " is served here";
  struct Row {
    const char* what;
    std::string display;
    bool connect;
    int status;
    bool told;
  };
  const Row rows[] = {
      {"no server", gone, false, 1, true},
      {"no server, a screen named", gone + ".0", false, 1, true},
      {"a live server", x.display(), true, bwtest::BySignal(SIGSEGV), false},
      {"a live server, not connected", x.display(), false, bwtest::BySignal(SIGSEGV), false},
      {"a server that closed the connection", closing.display(), true, 1, true},
  };
  for (const Row& r : rows) {
    const FaultRun run = FaultInChild(r.display, r.connect);
    EXPECT_EQ(run.status, r.status) << r.what << ": " << run.output;
    EXPECT_EQ(run.output.find(LostLine(r.display)) != std::string::npos, r.told) << r.what << ": " << run.output;
  }
}

// A SIGSEGV or SIGBUS sent by another process (kill -SEGV) has no faulting
// instruction to run again: it ends the game by the signal at once, whether
// the display is there or not, and is never told as a lost display.
TEST(GameFault, ASentFaultSignalEndsTheGameByIt) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers keep their own fault handlers";
#endif
  bwtest::XServer x;
  ASSERT_TRUE(x.Start(64, 64));
  bwtest::SilentDisplay other(false);
  ASSERT_TRUE(other.ok());
  const std::string gone = ":1" + other.display().substr(1);
  if (!bwtest::DisplaySocketFree(std::stoi(gone.substr(1)))) GTEST_SKIP() << gone << " is served here";
  struct Row {
    const char* what;
    std::string display;
    bool connect;
    int sig;
  };
  const Row rows[] = {
      {"SIGSEGV, a live server", x.display(), true, SIGSEGV},
      {"SIGBUS, a live server", x.display(), true, SIGBUS},
      {"SIGSEGV, no server", gone, false, SIGSEGV},
  };
  for (const Row& r : rows) {
    const FaultRun run = FaultInChild(r.display, r.connect, r.sig);
    EXPECT_EQ(run.status, bwtest::BySignal(r.sig)) << r.what << ": " << run.output;
    EXPECT_EQ(run.output.find("is lost"), std::string::npos) << r.what << ": " << run.output;
    EXPECT_EQ(run.output.find("went on"), std::string::npos) << r.what << ": " << run.output;
  }
}

TEST(GameFault, DISABLED_FaultChild) {
  const char* how = std::getenv("BW_FAULT_CHILD");
  if (!how) GTEST_SKIP() << "run by GameFault";
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  int fd = -1;
  if (std::string(how) == "connect") {
    const std::string display = std::getenv("DISPLAY");
    fd = ConnectTo(display.substr(0, display.find('.')));
    ASSERT_GE(fd, 0);
    // A server that closes it has done so before the fault: a live one
    // answers the connection's setup, the other closes it.
    const unsigned char setup[12] = {'l', 0, 11, 0};
    send(fd, setup, sizeof setup, MSG_NOSIGNAL);
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    poll(&p, 1, bwtest::kHangMs);
  }
  plat::InstallGameSignalHandlers();
  if (const int sent = std::atoi(std::getenv("BW_FAULT_SENT") ? std::getenv("BW_FAULT_SENT") : "0")) {
    std::printf("ready\n");
    std::fflush(stdout);
    for (long long end = bwtest::NowMs() + bwtest::kHangMs; bwtest::NowMs() < end;)
      usleep(50000);  // the parent's signal ends this
    std::printf("signal %d: the game went on\n", sent);
    std::exit(3);
  }
  // A real fault: the faulting write runs again once the handler returns.
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  *static_cast<volatile int*>(page) = 1;
  std::printf("the fault went on\n");
  std::exit(3);
}

// One rule from the handlers' install to the end of the process: a request
// that has not ended the program kTerminationGraceSeconds later ends it by
// the signal, with one line that names what it was doing when the grace ran
// out; a second request, of either signal, ends it at once by its own
// signal, without the line. Each row is a child of its own (the handlers
// are the process's), and the children run side by side. Steps: a digit
// sets that phase, T and I raise SIGTERM and SIGINT, b raises SIGTERM
// inside a message box's phase and leaves it.
TEST(TerminationGrace, ALateEndIsByTheSignalAndSaysWhereTheGameWas) {
  struct Row {
    const char* steps;
    int sig;            // the signal that ends the child
    const char* phase;  // null: no late line
  };
  const Row rows[] = {
      {"T", SIGTERM, "starting"},
      {"1T", SIGTERM, "mounting the archives"},
      {"2I", SIGINT, "loading the game data"},
      {"3T", SIGTERM, "in play"},
      {"4T", SIGTERM, "showing a message box"},
      {"5I", SIGINT, "shutting down"},
      {"1T5", SIGTERM, "shutting down"},
      {"3b", SIGTERM, "in play"},
      {"3TT", SIGTERM, nullptr},
      {"3TI", SIGINT, nullptr},
      {"3IT", SIGTERM, nullptr},
  };
  const std::string self = bwtest::SelfPath();
  const std::string program = self.substr(self.rfind('/') + 1);
  bwtest::TempFolder scratch;
  std::vector<std::unique_ptr<bwtest::Process>> children;
  for (size_t i = 0; i < std::size(rows); ++i) {
    children.push_back(std::make_unique<bwtest::Process>());
    ASSERT_TRUE(children.back()->Start({self, "--gtest_also_run_disabled_tests",
                                        "--gtest_filter=TerminationGrace.DISABLED_Child"},
                                       {std::string("BW_GRACE_STEPS=") + rows[i].steps, "GTEST_TOTAL_SHARDS=1",
                                        "GTEST_SHARD_INDEX=0"},
                                       scratch.path(), scratch.path() + "/" + std::to_string(i) + ".log"));
  }
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    const int status = children[i]->Wait(bwtest::kHangMs);
    const std::string out = ReadText(scratch.path() + "/" + std::to_string(i) + ".log");
    ASSERT_NE(status, -1) << r.steps << ": the child did not end\n" << out;  // nor would the next ones
    EXPECT_EQ(status, bwtest::BySignal(r.sig)) << r.steps << ": " << out;
    EXPECT_EQ(out.find("went on"), std::string::npos) << r.steps << ": " << out;
    if (r.phase) {
      const std::string late = program + ": " + (r.sig == SIGTERM ? "SIGTERM" : "SIGINT") +
                               ", and the game did not end within 3 s (it was " + r.phase + "): ending now\n";
      EXPECT_NE(out.find(late), std::string::npos) << r.steps << ": " << out;
    }
    EXPECT_EQ(out.find("did not end within") != std::string::npos, r.phase != nullptr) << r.steps << ": " << out;
    // The grace is the line's 3 s, armed by the first request: what is left
    // of it just after, give or take the time the request took.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("grace left: (\\d+) us, (\\d+) us after the request\n")))
        << r.steps << ": " << out;
    const long long left = std::stoll(m[1]), took = std::stoll(m[2]), grace = 3000000, slack = 1000;
    EXPECT_LE(left, grace + slack) << r.steps;
    EXPECT_GE(left, grace - took - slack) << r.steps;
  }
}

// Microseconds of the monotonic clock, the one the alarm runs on.
long long MonotonicUs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

// Raises a request; after the first, says what is left of the alarm it
// armed and how long the raise took.
void Request(int sig) {
  const bool first = plat::TerminationSignal() == 0;
  const long long before = MonotonicUs();
  raise(sig);
  itimerval timer{};
  getitimer(ITIMER_REAL, &timer);
  const long long took = MonotonicUs() - before;
  if (!first) return;
  std::printf("grace left: %lld us, %lld us after the request\n",
              (long long)timer.it_value.tv_sec * 1000000 + timer.it_value.tv_usec, took);
  std::fflush(stdout);
}

TEST(TerminationGrace, DISABLED_Child) {
  const char* steps = std::getenv("BW_GRACE_STEPS");
  if (!steps) GTEST_SKIP() << "run by TerminationGrace";
  plat::InstallGameSignalHandlers();
  bool waits = false;
  for (const char* c = steps; *c; ++c) {
    if (*c >= '0' && *c <= '5') plat::SetGamePhase(plat::GamePhase(*c - '0'));
    switch (*c) {
      case 'T':
      case 'I':
        Request(*c == 'T' ? SIGTERM : SIGINT);
        EXPECT_NE(plat::TerminationSignal(), 0);
        waits = true;
        break;
      case 'b': {
        plat::GamePhaseScope box(plat::GamePhase::InBox);
        Request(SIGTERM);
        waits = true;
        break;
      }
    }
  }
  if (!waits) return;
  // A game that does not end by itself: the grace ends it.
  for (long long end = bwtest::NowMs() + bwtest::kHangMs; bwtest::NowMs() < end;) usleep(50000);
  std::printf("the child went on\n");
  std::exit(3);
}

}  // namespace
