// The usable full-screen display modes: 32-bit modes of the primary display,
// each size once, ordered by width then height, each with the refresh rate
// nearest 60 Hz. Shared by the game's start-up and the launcher.
#pragma once
#include <cstdint>
#include <vector>

struct DisplayMode {
  int32_t width = 0;
  int32_t height = 0;
  int32_t refreshRate = 0;  // Hz, 0 when none was found
};

class DisplayModeList {
 public:
  DisplayModeList();  // builds the list

  void Build();
  bool Contains(int32_t width, int32_t height) const;
  void Sort();
  // The first mode at least w wide and h high (the narrowest, then lowest
  // that covers the size), or null.
  const DisplayMode* FindAtLeast(int32_t width, int32_t height) const;

  std::vector<DisplayMode> m_Modes;
};

DisplayModeList* GetDisplayModeList();
