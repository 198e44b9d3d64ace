#include "game/setting_table.h"

SettingTable::SettingTable() {
  InitScreenSizes();
  InitVolumeLevels();
}

void SettingTable::InitScreenSizes() {
  ScreenSizeList.clear();
  ScreenSizeList.push_back({1280, 720});
  ScreenSizeList.push_back({960, 540});
  ScreenSizeList.push_back({800, 450});
  ScreenSizeList.push_back({640, 360});
}

void SettingTable::InitVolumeLevels() {
  // Each level is its own constant, not a running sum of 0.02 steps, so the
  // values are the floats nearest the decimals (level 16 is exactly the
  // default master volume 0.92f).
  static const float kLevels[] = {0.0f,  0.62f, 0.64f, 0.66f, 0.68f, 0.70f, 0.72f,
                                  0.74f, 0.76f, 0.78f, 0.80f, 0.82f, 0.84f, 0.86f,
                                  0.88f, 0.90f, 0.92f, 0.94f, 0.96f, 0.98f, 1.0f};
  VolumeLevelList.assign(std::begin(kLevels), std::end(kLevels));
}

void SettingTable::GetScreenSize(int32_t index, int32_t* width, int32_t* height) const {
  if (ScreenSizeList.empty()) {
    *width = *height = 0;
    return;
  }
  if (index < 0 || size_t(index) >= ScreenSizeList.size()) index = 0;
  *width = ScreenSizeList[size_t(index)].first;
  *height = ScreenSizeList[size_t(index)].second;
}

int32_t SettingTable::VolumeToIndex(float volume) const {
  int32_t count = GetVolumeLevelNum();
  if (count == 0) return -1;
  for (int32_t i = 0; i < count; ++i) {
    if (!(VolumeLevelList[size_t(i)] < volume)) return i;
  }
  return count - 1;
}

SettingTable* GetSettingTable() {
  static SettingTable instance;
  return &instance;
}
