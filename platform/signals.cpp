#include "platform/signals.h"

#include <SDL.h>
#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <mutex>

namespace plat {
namespace {

std::atomic<bool> g_installed{false};
std::atomic<int> g_signal{0};
std::atomic<bool> g_connecting{false};
// Written before the handlers are set; read only by them.
char g_lateLine[2][160];
size_t g_lateLen[2];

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
  if (!g_signal.compare_exchange_strong(none, sig) || g_connecting.load()) EndBySignal(sig);
  ::alarm(kTerminationGraceSeconds);
}

void OnLate(int) {
  const int sig = g_signal.load();
  if (sig == 0) return;
  const int i = sig == SIGINT ? 1 : 0;
  WriteAll(g_lateLine[i], g_lateLen[i]);
  EndBySignal(sig);
}

}  // namespace

void InstallGameSignalHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    const char* names[2] = {"SIGTERM", "SIGINT"};
    for (int i = 0; i < 2; ++i) {
      int n = std::snprintf(g_lateLine[i], sizeof g_lateLine[i],
                            "%s: %s, and the game did not end within %u s (a display that does not answer?): "
                            "ending now\n",
                            program_invocation_short_name, names[i], kTerminationGraceSeconds);
      g_lateLen[i] = n > 0 ? std::min(size_t(n), sizeof g_lateLine[i] - 1) : 0;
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
    g_installed.store(true);
  });
}

bool GameSignalHandlersInstalled() { return g_installed.load(); }

int TerminationSignal() { return g_signal.load(); }

void BeginDisplayConnect() {
  g_connecting.store(true);
  // A request that came just before: nothing waits to be tidied up yet.
  if (int sig = g_signal.load()) EndBySignal(sig);
}

void EndDisplayConnect() { g_connecting.store(false); }

}  // namespace plat
