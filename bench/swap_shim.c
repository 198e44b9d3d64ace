/* LD_PRELOAD shim for bench/peers.sh: timestamps every buffer swap of an
 * SDL2 (SDL_GL_SwapWindow) or SDL 1.2 (SDL_GL_SwapBuffers) program.
 *
 * SWAP_LOG=FILE receives one text line per event:
 *   L <ns>                 the shim was loaded (about the start of the process)
 *   S <ns> <cpu ns>        a swap returned: monotonic time, process CPU time
 * Times are CLOCK_MONOTONIC nanoseconds; CPU is CLOCK_PROCESS_CPUTIME_ID
 * (every thread of the process). Lines go out with one write() each, so a
 * killed process loses nothing. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static int g_fd = -1;

static long long Ns(clockid_t c) {
  struct timespec ts;
  clock_gettime(c, &ts);
  return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

static void Line(const char* text, int n) {
  if (g_fd >= 0 && n > 0) (void)!write(g_fd, text, (size_t)n);
}

__attribute__((constructor)) static void ShimStart(void) {
  const char* path = getenv("SWAP_LOG");
  if (!path || !*path) return;
  g_fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  char buf[64];
  Line(buf, snprintf(buf, sizeof buf, "L %lld\n", Ns(CLOCK_MONOTONIC)));
}

static void Swapped(void) {
  char buf[96];
  const long long t = Ns(CLOCK_MONOTONIC), cpu = Ns(CLOCK_PROCESS_CPUTIME_ID);
  Line(buf, snprintf(buf, sizeof buf, "S %lld %lld\n", t, cpu));
}

void SDL_GL_SwapWindow(void* window) {
  static void (*real)(void*);
  if (!real) *(void**)&real = dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  if (real) real(window);
  Swapped();
}

void SDL_GL_SwapBuffers(void) {
  static void (*real)(void);
  if (!real) *(void**)&real = dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers");
  if (real) real();
  Swapped();
}
