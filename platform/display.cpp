/*
 * Answers what modes and desktop size display 0 has, either from a list a test installed or from
 * SDL. SetFakeDisplayModes switches between the two under g_mu. Both queries check that switch
 * under the same lock and release it before they turn to SDL.
 */
#include "platform/display.h"

#include <SDL.h>

#include <mutex>

#include "platform/window.h"

namespace plat {
namespace {
std::mutex g_mu;
bool g_fake = false;
std::vector<DisplayModeInfo> g_modes;
int32_t g_desktopW = 0, g_desktopH = 0;
}  // namespace

void SetFakeDisplayModes(const std::vector<DisplayModeInfo>* modes, int32_t desktopW,
                         int32_t desktopH) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_fake = modes != nullptr;
  g_modes = modes ? *modes : std::vector<DisplayModeInfo>{};
  g_desktopW = desktopW;
  g_desktopH = desktopH;
}

bool EnumDisplayMode(int index, DisplayModeInfo* out) {
  if (index < 0 || !out) return false;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (g_fake) {
      // A fake list of two modes answers for indexes 0 and 1 and ends at 2, without starting SDL
      // video.
      if (size_t(index) >= g_modes.size()) return false;
      *out = g_modes[size_t(index)];
      return true;
    }
  }
  if (!EnsureSdlVideo()) return false;
  SDL_DisplayMode mode;
  // With three modes, index 3 ends the enumeration here. A negative error count fails too, since
  // index is at least 0.
  if (index >= SDL_GetNumDisplayModes(0) || SDL_GetDisplayMode(0, index, &mode) != 0) return false;
  out->width = mode.w;
  out->height = mode.h;
  // Bytes, not bits: SDL counts XRGB8888 as 24 bits, but it is the 32-bit
  // mode the game asks for.
  out->bitsPerPixel = int32_t(SDL_BYTESPERPIXEL(mode.format)) * 8;
  out->refreshRate = mode.refresh_rate;
  return true;
}

bool GetDesktopSize(int32_t* w, int32_t* h) {
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (g_fake) {
      *w = g_desktopW;
      *h = g_desktopH;
      return true;
    }
  }
  *w = *h = 0;
  if (!EnsureSdlVideo()) return false;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
  *w = mode.w;
  *h = mode.h;
  return true;
}

}  // namespace plat
