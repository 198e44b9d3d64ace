// Placeholder of the DisplayModeList process singleton; its own work replaces it.
#pragma once

class DisplayModeList {
 public:
  DisplayModeList() = default;
};

DisplayModeList* GetDisplayModeList();
