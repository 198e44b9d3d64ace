#include "platform/signals.h"

#include <SDL.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <mutex>

namespace plat {
namespace {

std::atomic<bool> g_installed{false};
std::atomic<int> g_signal{0};
std::atomic<int> g_phase{int(GamePhase::Starting)};
std::atomic<void (*)()> g_hook{nullptr};
// Written before the handlers are set; read only by them: a line for each
// signal and phase.
char g_lateLine[2][kGamePhaseCount][192];
size_t g_lateLen[2][kGamePhaseCount];

void WriteAll(const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(STDERR_FILENO, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= size_t(w);
  }
}

[[noreturn]] void EndBySignal(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);  // blocked while its own handler runs: delivered on the unblock
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::_exit(128 + sig);
}

void OnTermination(int sig) {
  int none = 0;
  if (!g_signal.compare_exchange_strong(none, sig)) EndBySignal(sig);
  ::alarm(kTerminationGraceSeconds);
  if (void (*hook)() = g_hook.load()) hook();
}

void OnLate(int) {
  const int sig = g_signal.load();
  if (sig == 0) return;
  const int i = sig == SIGINT ? 1 : 0;
  const int phase = std::clamp(g_phase.load(), 0, kGamePhaseCount - 1);
  WriteAll(g_lateLine[i][phase], g_lateLen[i][phase]);
  EndBySignal(sig);
}

// The local display's sockets (abstract, then in the file system) and the
// line of a lost display, for the fault handler.
sockaddr_un g_xSocket[2];
socklen_t g_xSocketLen[2];
bool g_xLocal = false;
char g_lostLine[256];
size_t g_lostLen = 0;

bool PrepareLocalDisplay(const char* display) {
  if (!display) return false;
  const char* colon = std::strrchr(display, ':');
  if (!colon || !(colon == display || std::strncmp(display, "unix:", 5) == 0)) return false;
  std::string number(colon + 1);
  number = number.substr(0, number.find('.'));
  if (number.empty() || number.size() > 5 || number.find_first_not_of("0123456789") != std::string::npos) return false;
  const std::string path = "/tmp/.X11-unix/X" + number;
  for (int i = 0; i < 2; ++i) {
    sockaddr_un& un = g_xSocket[i];
    un = sockaddr_un{};
    un.sun_family = AF_UNIX;
    std::memcpy(un.sun_path + (i == 0 ? 1 : 0), path.data(), path.size());
    g_xSocketLen[i] = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  }
  int n = std::snprintf(g_lostLine, sizeof g_lostLine, "%s: the connection to the display %s is lost; ending\n",
                        program_invocation_short_name, display);
  g_lostLen = n > 0 ? std::min(size_t(n), sizeof g_lostLine - 1) : 0;
  return true;
}

// Whether a connection of this process to the local display has been
// closed by the server (it may still be dying, its sockets still there).
bool ConnectionClosedByDisplay() {
  for (int fd = 0; fd < 1024; ++fd) {
    sockaddr_un peer{};
    socklen_t len = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0 || peer.sun_family != AF_UNIX) continue;
    bool ours = false;
    for (int i = 0; i < 2; ++i)
      ours = ours || (len == g_xSocketLen[i] && std::memcmp(&peer, &g_xSocket[i], len) == 0);
    if (!ours) continue;
    pollfd p{fd, POLLRDHUP, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) return true;
  }
  return false;
}

// Whether nothing listens on the local display's sockets any more.
bool LocalDisplayGone() {
  if (ConnectionClosedByDisplay()) return true;
  for (int i = 0; i < 2; ++i) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    int r = ::connect(fd, reinterpret_cast<const sockaddr*>(&g_xSocket[i]), g_xSocketLen[i]);
    int err = errno;
    ::close(fd);
    if (r == 0 || err == EAGAIN || err == EINPROGRESS) return false;
    if (err != ECONNREFUSED && err != ENOENT) return false;
  }
  return true;
}

// The GL driver reads replies of its own on the display's connection and
// can fault on the missing reply when the server dies under it, before Xlib
// has seen the connection go. A fault while the display's server is gone is
// told as the lost display it is; any other takes its default course (the
// handler is reset, and the faulting instruction runs again). A sent SIGSEGV
// or SIGBUS has no instruction to run again: it takes its default action at
// once.
void OnFault(int sig, siginfo_t* info, void*) {
  if (info && info->si_code <= 0) EndBySignal(sig);
  const int saved = errno;
  if (g_xLocal && LocalDisplayGone()) {
    WriteAll(g_lostLine, g_lostLen);
    ::_exit(1);
  }
  errno = saved;
}

}  // namespace

void InstallGameSignalHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    const char* names[2] = {"SIGTERM", "SIGINT"};
    const char* phases[kGamePhaseCount] = {"starting", "mounting the archives", "loading the game data",
                                           "in play", "showing a message box", "shutting down"};
    for (int i = 0; i < 2; ++i) {
      for (int p = 0; p < kGamePhaseCount; ++p) {
        std::snprintf(g_lateLine[i][p], sizeof g_lateLine[i][p],
                      "%s: %s, and the game did not end within %u s (it was %s): ending now\n",
                      program_invocation_short_name, names[i], kTerminationGraceSeconds, phases[p]);
        g_lateLen[i][p] = std::strlen(g_lateLine[i][p]);  // cut where it did not fit
      }
    }
    // SDL would put its own in place of these (it only fills a free slot).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sa.sa_handler = OnTermination;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    sa.sa_handler = OnLate;
    ::sigaction(SIGALRM, &sa, nullptr);
    sa.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &sa, nullptr);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    g_xLocal = PrepareLocalDisplay(std::getenv("DISPLAY"));
    struct sigaction fault {};
    sigemptyset(&fault.sa_mask);
    fault.sa_sigaction = OnFault;
    fault.sa_flags = SA_SIGINFO | SA_RESETHAND;
    ::sigaction(SIGSEGV, &fault, nullptr);
    ::sigaction(SIGBUS, &fault, nullptr);
#endif
    g_installed.store(true);
  });
}

bool GameSignalHandlersInstalled() { return g_installed.load(); }

int TerminationSignal() { return g_signal.load(); }

void SetTerminationHook(void (*hook)()) { g_hook.store(hook); }

void SetGamePhase(GamePhase phase) { g_phase.store(int(phase)); }

GamePhase GetGamePhase() { return GamePhase(g_phase.load()); }

}  // namespace plat
