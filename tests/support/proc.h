// Child processes and private X servers for end-to-end tests. Every wait
// has a limit, and whatever is still running at the end is killed, so no
// test hangs on a program or a message box.
#pragma once
#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace bwtest {

// The bound of every wait for something that must come (a child's end, a
// window, a line): only a hang reaches it. A test's ctest limit fits its
// whole work three times over, so no wait of a passing test comes near a
// third of it (100 s in a release build); and a wait that fails ends, its
// failure saying which row and what it waited for, before ctest ends the
// test, even after the rest of its work and one more wait that fails.
constexpr int kHangMs = BW_TEST_TIMEOUT * 1000 / 3;
// The bound of a whole long play (one with the long ctest limit): two thirds
// of that limit, leaving a third for the waits before and after it.
constexpr int kLongPlayMs = BW_LONG_TEST_TIMEOUT * 1000 / 3 * 2;

// What Process::Wait gives for a child that died by the signal sig: apart
// from every exit status (0-255), so an _exit(128 + sig) is not taken for it.
constexpr int BySignal(int sig) { return 0x100 + sig; }

class Process {
 public:
  Process() = default;
  ~Process();  // kills (SIGKILL) and reaps a child still running
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // argv[0] is the program path. env entries "NAME=value" replace or add to
  // the test's environment; stdout and stderr go to outputPath.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& cwd, const std::string& outputPath);
  // Exit status, BySignal(n) when signal n ended it, or -1 when it did not
  // end within timeoutMs (it keeps running).
  int Wait(int timeoutMs);
  bool Running();
  void Kill();
  // Sends sig to the child while it has not been reaped; false otherwise.
  bool Signal(int sig);
  // Once the child is reaped (or never started), an id no process has: a
  // signal sent to it reaches nobody, where -1 would reach every process.
  pid_t pid() const { return pid_ > 0 ? pid_ : kNoProcess; }

 private:
  static constexpr pid_t kNoProcess = 0x7fffffff;  // above any pid_max
  pid_t pid_ = -1;
  int status_ = -1;
};

// Threads of this process, as /proc lists them: their ids, and how many.
std::set<std::string> ThreadIds();
int ThreadCount();

// Runs a command line through /bin/sh with DISPLAY set; its stdout, or ""
// when it failed. Bounded by `timeoutSec`, against a hang.
std::string RunCapture(const std::string& display, const std::string& command, int timeoutSec = kHangMs / 1000);

class XServer {
 public:
  ~XServer();
  // A private Xvfb with one screen of w x h x 24, on a display number drawn
  // from a wide range (one just freed is not soon taken again by another's
  // server); false when it cannot start.
  // With auditLog it resets, as a bare server does, when its last client
  // leaves, and logs each client's connect and disconnect there.
  bool Start(int width, int height, const std::string& auditLog = "");
  // The same server, never reset, except that it ends by itself when its
  // last client leaves: one whose program holds a connection for its whole
  // life ends with the program, however the program ends.
  bool StartEndingWithItsClients(int width, int height);
  // Ends the server at once (as a log-out or a crash would) and reaps it.
  void Stop() { proc_.Kill(); }
  // The server's process (to stop and continue it as a hung server).
  pid_t pid() const { return proc_.pid(); }
  bool Signal(int sig) { return proc_.Signal(sig); }
  const std::string& display() const { return display_; }

 private:
  bool Launch(int width, int height, const std::vector<std::string>& mode, const std::string& output);

  Process proc_;
  std::string display_;
};

// The clients of a server started with an audit log, as the log tells
// them, in order: each connection made and each one ended, with the
// process it belongs to ("?" when the log does not say).
struct XClientEvent {
  std::string pid;
  bool connected = false;
};
std::vector<XClientEvent> XClientEvents(const std::string& auditLog);

using TempFolder = TempDir;

// Milliseconds of a monotonic clock (deadlines only, never assertions).
long long NowMs();
void SleepMs(int ms);

// The path of this test program, to run one of its tests as a child.
std::string SelfPath();

}  // namespace bwtest
