// Display modes of the primary display (EnumDisplaySettings' role). The real
// source is SDL; tests install a fixed list.
#pragma once
#include <cstdint>
#include <vector>

namespace plat {

struct DisplayModeInfo {
  int32_t width = 0, height = 0;
  int32_t bitsPerPixel = 0;  // 32 for every 4-byte format (SDL says 24 for XRGB8888)
  int32_t refreshRate = 0;   // Hz, 0 when unknown
};

// Mode number index of the primary display; false past the last one.
bool EnumDisplayMode(int index, DisplayModeInfo* out);
// Desktop size of the primary display; false without a display.
bool GetDesktopSize(int32_t* w, int32_t* h);

// Test hook: from now on the modes are exactly this list and the desktop is
// the given size. Null restores the real source.
void SetFakeDisplayModes(const std::vector<DisplayModeInfo>* modes, int32_t desktopW = 0,
                         int32_t desktopH = 0);

}  // namespace plat
