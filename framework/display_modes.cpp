#include "framework/display_modes.h"

DisplayModeList* GetDisplayModeList() {
  static DisplayModeList instance;
  return &instance;
}
