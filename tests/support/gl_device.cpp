#include "tests/support/gl_device.h"

#include <SDL.h>
#include <stdlib.h>

#include <mutex>

#include "platform/gpu_gl.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "platform/x_display.h"
#include "tests/support/proc.h"

namespace bwtest {

bool UseOwnDisplay(std::string* why) {
  static std::mutex mu;
  std::lock_guard<std::mutex> lock(mu);
  // Neither is ever destroyed: the server ends by itself once the
  // program's connections to it close, the held one with them, at the
  // program's end however it ends (a crash, a sanitizer's report, ctest's
  // time limit), and never before.
  static XServer* server = nullptr;
  static plat::XDisplayHold* held = nullptr;
  static std::string failure;
  if (!server && failure.empty()) {
    auto* x = new XServer;
    held = new plat::XDisplayHold;
    if (!x->StartEndingWithItsClients(1920, 1080)) {
      failure = "this test program's own X server (Xvfb) did not start";
    } else if (plat::ProbeXDisplay(x->display(), kHangMs, held) != plat::XAnswer::Answered || held->fd() < 0) {
      failure = "this test program's own X server " + x->display() + " did not answer";
    }
    if (failure.empty()) {
      server = x;
    } else {
      delete held;
      held = nullptr;
      delete x;  // kills it
    }
  }
  if (!server) {
    if (why) *why = failure;
    return false;
  }
  const char* now = getenv("DISPLAY");
  if (!now || server->display() != now) setenv("DISPLAY", server->display().c_str(), 1);
  return true;
}

gpu::Device* OpenGlDevice(const gpu::PresentParams& pp, std::string* why) {
  if (!UseOwnDisplay(why)) return nullptr;
  std::string told;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // What an earlier failure left is not this attempt's.
    plat::TakeFailureCause();
    SDL_ClearError();
    if (gpu::Device* d = gpu::gl::CreateDevice(pp, attempt)) return d;
    std::string cause = plat::Cp932ToUtf8(plat::TakeFailureCause());
    const std::string sdl = SDL_GetError();
    if (!sdl.empty() && cause.find(sdl) == std::string::npos) cause += (cause.empty() ? "SDL: " : "; SDL: ") + sdl;
    // The video starts once a process: its failure is told only the first time.
    if (cause.empty()) cause = SDL_WasInit(SDL_INIT_VIDEO) ? "(nothing said)" : "no video (as above)";
    told += "\n  attempt " + std::to_string(attempt) + ": " + cause;
  }
  const char* display = getenv("DISPLAY");
  if (why) *why = "no GL device on the display " + std::string(display ? display : "") + ":" + told;
  return nullptr;
}

gpu::Device* OpenGlDevice(uint32_t w, uint32_t h, std::string* why) {
  gpu::PresentParams pp;
  pp.backBufferWidth = w;
  pp.backBufferHeight = h;
  return OpenGlDevice(pp, why);
}

}  // namespace bwtest
