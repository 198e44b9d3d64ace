/*
 * Starts child processes, polls for their end and kills them, and builds private X servers on top
 * of that. Process holds one pid: Start sets it, and Wait or Kill clears it once the child is
 * reaped, after which Wait answers from the stored status. XServer::Launch draws a display number,
 * starts Xvfb through its Process and reads a pipe to learn when the server is ready. RunCapture
 * goes through popen and the timeout command instead, and XClientEvents turns a server's audit log
 * into a list of events.
 */
#include "tests/support/proc.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <sstream>

extern char** environ;

namespace bwtest {

std::string SelfPath() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  // readlink adds no terminating zero, so the length it returned marks the end of the path.
  return n > 0 ? std::string(self, size_t(n)) : std::string();
}

long long NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

void SleepMs(int ms) {
  // The nanosecond part must stay below one second, hence the split: 1300 ms becomes 1 s and
  // 300000000 ns.
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

Process::~Process() { Kill(); }

bool Process::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const std::string& cwd, const std::string& outputPath) {
  // Keyed by name so that an entry of env replaces the inherited one instead of standing beside it
  // as a duplicate.
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string s = *e;
    size_t eq = s.find('=');
    if (eq != std::string::npos) vars[s.substr(0, eq)] = s.substr(eq + 1);
  }
  for (const std::string& s : env) {
    size_t eq = s.find('=');
    if (eq != std::string::npos) vars[s.substr(0, eq)] = s.substr(eq + 1);
  }
  std::vector<std::string> envStrings;
  for (auto& [k, v] : vars) envStrings.push_back(k + "=" + v);
  // These hold pointers into envStrings and argvCopy, which must not grow or go away before the
  // exec. All of it is built before the fork, leaving the child little more than system calls to
  // make.
  std::vector<char*> envp, args;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argvCopy = argv;
  for (auto& s : argvCopy) args.push_back(s.data());
  args.push_back(nullptr);

  // posix_spawn has no portable chdir; a small fork/exec does it.
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // The child leaves by _exit, so the parent's exit handlers and buffered output are not run
    // twice. A bad cwd shows up as status 126, a failed exec as 127; Start itself still returns
    // true.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    if (!outputPath.empty()) {
      int fd = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
      }
    }
    // The child leads a group of its own, which lets Kill reach the processes it started too.
    setpgid(0, 0);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  pid_ = pid;
  status_ = -1;
  return true;
}

int Process::Wait(int timeoutMs) {
  // Already reaped: the status seen then is given again, or -1 after a Kill, which stores none.
  if (pid_ < 0) return status_;
  long long deadline = NowMs() + timeoutMs;
  for (;;) {
    int st = 0;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : BySignal(WIFSIGNALED(st) ? WTERMSIG(st) : 0);
      return status_;
    }
    if (r < 0) {
      pid_ = -1;
      return status_;
    }
    // Checked after waitpid, so a timeout of 0 still looks once; Running depends on that.
    if (NowMs() >= deadline) return -1;
    SleepMs(20);
  }
}

bool Process::Running() { return pid_ >= 0 && Wait(0) == -1; }

bool Process::Signal(int sig) { return pid_ > 0 && kill(pid_, sig) == 0; }

void Process::Kill() {
  if (pid_ < 0) return;
  // The group goes first; the second call covers a child that has not yet reached its setpgid.
  kill(-pid_, SIGKILL);
  kill(pid_, SIGKILL);
  int st = 0;
  waitpid(pid_, &st, 0);
  pid_ = -1;
}

std::string RunCapture(const std::string& display, const std::string& command, int timeoutSec) {
  // DISPLAY and the time limit apply to the first simple command of the line, so a compound one
  // has to be wrapped in sh -c. On a timeout the exit code is not 0 and the output is dropped.
  std::string line = "DISPLAY=" + display + " timeout " + std::to_string(timeoutSec) + " " + command;
  FILE* p = popen(line.c_str(), "r");
  if (!p) return {};
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  if (rc != 0) return {};
  return out;
}

XServer::~XServer() { proc_.Kill(); }

bool XServer::Start(int width, int height, const std::string& auditLog) {
  if (auditLog.empty()) return Launch(width, height, {"-noreset"}, "/dev/null");
  return Launch(width, height, {"-audit", "4"}, auditLog);
}

bool XServer::StartEndingWithItsClients(int width, int height) {
  return Launch(width, height, {"-terminate"}, "/dev/null");
}

namespace {

// A display number drawn from a wide range. The lowest free one (what
// -displayfd picks by itself) is taken again within moments of a server's
// end by whatever else starts one on the machine, and a test's program
// that connects late then reaches that server: a game meant to find its
// display gone plays on another test's, or its window shows up there.
int DrawDisplayNumber() {
  // The pid and the time are mixed into the seed so that test programs running side by side draw
  // different numbers.
  static std::mt19937 draw(std::random_device{}() ^ uint32_t(getpid()) ^ uint32_t(NowMs()));
  static std::mutex mu;
  std::lock_guard<std::mutex> lock(mu);
  for (;;) {
    const int n = std::uniform_int_distribution<int>(1000, 29999)(draw);
    const std::string num = std::to_string(n);
    if (access(("/tmp/.X" + num + "-lock").c_str(), F_OK) != 0 &&
        access(("/tmp/.X11-unix/X" + num).c_str(), F_OK) != 0)
      return n;
  }
}

}  // namespace

bool XServer::Launch(int width, int height, const std::vector<std::string>& mode, const std::string& output) {
  // A number taken by a server that started in between: the new one ends
  // without writing it, and another is drawn.
  const std::string geometry = std::to_string(width) + "x" + std::to_string(height) + "x24";
  for (int attempt = 0; attempt < 20; ++attempt) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const std::string wanted = std::to_string(DrawDisplayNumber());
    // -displayfd: the number is written once the server takes connections.
    std::vector<std::string> argv = {"/usr/bin/Xvfb", ":" + wanted, "-displayfd", std::to_string(fds[1]),
                                     "-screen", "0", geometry, "-nolisten", "tcp"};
    argv.insert(argv.end(), mode.begin(), mode.end());
    bool ok = proc_.Start(argv, {}, "", output);
    // The parent's copy of the write end must go, or read would not see the end of the pipe when
    // the server dies without writing a number.
    close(fds[1]);
    if (!ok) {
      close(fds[0]);
      return false;
    }
    std::string number;
    long long deadline = NowMs() + kHangMs;
    while (NowMs() < deadline) {
      pollfd pfd{fds[0], POLLIN, 0};
      // Short polls let the loop look at the deadline again while the server stays silent.
      if (poll(&pfd, 1, 200) <= 0) continue;
      char c;
      ssize_t r = read(fds[0], &c, 1);
      if (r <= 0) break;
      if (c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (number == wanted) {
      display_ = ":" + number;
      return true;
    }
    proc_.Kill();
    // A server that ended early leaves time for another number; one that used up the deadline does
    // not.
    if (NowMs() >= deadline) return false;
  }
  return false;
}

std::vector<XClientEvent> XClientEvents(const std::string& auditLog) {
  std::vector<XClientEvent> events;
  std::map<std::string, std::string> pidOfClient;
  std::istringstream in(ReadText(auditLog));
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(": client ");
    if (at == std::string::npos) continue;
    std::istringstream words(line.substr(at + 9));
    std::string client, what;
    words >> client >> what;
    if (what == "connected") {
      const size_t pid = line.find("pid=");
      // Takes the digits after "pid=": "pid=412 uid" gives "412". When they end the line, the
      // oversized length is cut by substr.
      const std::string p =
          pid == std::string::npos ? "?" : line.substr(pid + 4, line.find_first_not_of("0123456789", pid + 4) - pid - 4);
      pidOfClient[client] = p;
      events.push_back({p, true});
    } else if (what == "disconnected" && pidOfClient.count(client)) {
      events.push_back({pidOfClient[client], false});
      // Forgotten here so that a later client given the same number is not reported under the old
      // pid.
      pidOfClient.erase(client);
    }
  }
  return events;
}

std::set<std::string> ThreadIds() {
  std::set<std::string> ids;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ids.insert(e->d_name);
    closedir(d);
  }
  return ids;
}

int ThreadCount() { return int(ThreadIds().size()); }

}  // namespace bwtest
