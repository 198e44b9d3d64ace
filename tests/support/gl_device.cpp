#include "tests/support/gl_device.h"

#include <SDL.h>

#include <cstdlib>

#include "platform/gpu_gl.h"
#include "platform/msgbox.h"
#include "platform/text.h"

namespace bwtest {

gpu::Device* OpenGlDevice(const gpu::PresentParams& pp, std::string* why) {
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
  const char* display = std::getenv("DISPLAY");
  if (why)
    *why = "no GL device on the display " + std::string(display && *display ? display : "(DISPLAY not set)") + ":" +
           told;
  return nullptr;
}

}  // namespace bwtest
