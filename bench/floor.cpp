// The least a frame can cost on this GL, for bench/peers.sh to set the
// programs' figures against: a window of the given size, 60 frames a second
// paced by deadlines as the game paces them, each frame only
//
//   bench_floor W H swap [SECONDS]   clears the window and swaps;
//   bench_floor W H blit [SECONDS]   clears an off-screen target (colour,
//                                    depth 24 / stencil 8), copies it to the
//                                    window and swaps: how the game presents,
//                                    its target laid out as the window's
//                                    (BGRA, rows down the picture) so the
//                                    copy is one of memory;
//   bench_floor W H blit-rgba [SECONDS]  the same with an RGBA8 target whose
//                                    rows run up, as the game had it.
//
// Needs DISPLAY. Runs SECONDS (default 20) and prints nothing: peers.sh
// times the swaps through its shim.
#include <SDL.h>
#include <epoxy/gl.h>

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
int64_t NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
}  // namespace

int main(int argc, char** argv) {
  const int w = argc > 2 ? std::atoi(argv[1]) : 0, h = argc > 2 ? std::atoi(argv[2]) : 0;
  const std::string mode = argc > 3 ? argv[3] : "";
  const double seconds = argc > 4 ? std::atof(argv[4]) : 20.0;
  if (w <= 0 || h <= 0 || (mode != "swap" && mode != "blit" && mode != "blit-rgba")) {
    std::fprintf(stderr, "usage: bench_floor W H swap|blit|blit-rgba [SECONDS]\n");
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bench_floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, mode == "swap" ? 24 : 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, mode == "swap" ? 8 : 0);
  SDL_Window* win = SDL_CreateWindow("bench_floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  SDL_GLContext ctx = win ? SDL_GL_CreateContext(win) : nullptr;
  if (!ctx) {
    std::fprintf(stderr, "bench_floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetSwapInterval(1);
  GLuint fbo = 0, color = 0, depth = 0;
  const bool rgba = mode == "blit-rgba";
  if (mode != "swap") {
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    if (rgba)
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    else
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      std::fprintf(stderr, "bench_floor: framebuffer incomplete\n");
      return 1;
    }
  }
  const int64_t start = NowNs(), period = 1000000000 / 60, end = start + int64_t(seconds * 1e9);
  int64_t deadline = start;
  while (NowNs() < end) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev))
      if (ev.type == SDL_QUIT) return 0;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (fbo) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      // The game's target has its GL row 0 at the top of the picture.
      glBlitFramebuffer(0, rgba ? 0 : h, w, rgba ? h : 0, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    SDL_GL_SwapWindow(win);
    deadline += period;
    if (deadline < NowNs()) deadline = NowNs();  // late: start again from now
    const timespec at{time_t(deadline / 1000000000), long(deadline % 1000000000)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
  }
  SDL_GL_DeleteContext(ctx);
  SDL_DestroyWindow(win);
  SDL_Quit();
  return 0;
}
