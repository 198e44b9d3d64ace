/*
 * Builds its list in two rounds over the platform's mode enumeration: the first collects and sorts
 * the sizes, the second gives each size its refresh rate. GetDisplayModeList builds the shared
 * list on its first call. FindAtLeast relies on the sort, since it takes the first mode that fits.
 */
#include "framework/display_modes.h"

#include <cstdlib>

#include "platform/display.h"

namespace {
constexpr int kMaxModeNumber = 999;  // mode numbers 0..998
}

DisplayModeList::DisplayModeList() { Build(); }

void DisplayModeList::Build() {
  m_Modes.clear();
  plat::DisplayModeInfo info;
  for (int i = 0; i < kMaxModeNumber && plat::EnumDisplayMode(i, &info); ++i) {
    if (info.bitsPerPixel != 32) continue;
    if (!Contains(info.width, info.height)) m_Modes.push_back({info.width, info.height, 0});
  }
  Sort();
  for (DisplayMode& m : m_Modes) {
    int32_t best = 0;
    bool found = false;
    for (int i = 0; i < kMaxModeNumber && plat::EnumDisplayMode(i, &info); ++i) {
      if (info.bitsPerPixel != 32 || info.width != m.width || info.height != m.height) continue;
      // The first of equally near rates wins.
      if (!found || std::abs(info.refreshRate - 60) < std::abs(best - 60)) {
        // With 50, 75 and 59 Hz on offer the distances from 60 are 10, 15 and 1, so 50 is taken
        // first and then replaced by 59.
        best = info.refreshRate;
        found = true;
      }
    }
    m.refreshRate = found ? best : 0;
  }
}

bool DisplayModeList::Contains(int32_t width, int32_t height) const {
  for (const DisplayMode& m : m_Modes) {
    if (m.width == width && m.height == height) return true;
  }
  return false;
}

void DisplayModeList::Sort() {
  // Two stable passes: by height, then by width, so equal widths keep the
  // height order.
  size_t n = m_Modes.size();
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i + 1 < n; ++i) {
      for (size_t j = 0; j + 1 < n - i; ++j) {
        DisplayMode& a = m_Modes[j];
        DisplayMode& b = m_Modes[j + 1];
        bool greater = pass == 0 ? a.height > b.height : a.width > b.width;
        // Strictly greater only: swapping equal widths in the second pass would undo the height
        // order.
        if (greater) std::swap(a, b);
      }
    }
  }
}

// The pointer is into m_Modes, so a later Build makes it invalid.
const DisplayMode* DisplayModeList::FindAtLeast(int32_t width, int32_t height) const {
  for (const DisplayMode& m : m_Modes) {
    if (m.width >= width && m.height >= height) return &m;
  }
  return nullptr;
}

DisplayModeList* GetDisplayModeList() {
  static DisplayModeList instance;
  return &instance;
}
