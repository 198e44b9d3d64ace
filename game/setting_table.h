// The fixed lists behind the numbered settings: the four game picture sizes
// (by the settings' screen-size index) and the 21 volume levels (by the
// options menu's volume steps). The game and the launcher build the same
// table, so an index means the same thing in both.
#pragma once
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

class SettingTable {
 public:
  SettingTable();  // fills both lists

  void InitScreenSizes();
  void InitVolumeLevels();
  // Entry index, entry 0 for any other index, (0, 0) when the list is empty.
  void GetScreenSize(int32_t index, int32_t* width, int32_t* height) const;
  int32_t GetVolumeLevelNum() const { return static_cast<int32_t>(VolumeLevelList.size()); }
  // The first level not below volume (a NaN stops at the first level), the
  // last when all are below, -1 when the list is empty.
  int32_t VolumeToIndex(float volume) const;

  std::vector<std::pair<int32_t, int32_t>> ScreenSizeList;
  std::vector<float> VolumeLevelList;
};

SettingTable* GetSettingTable();
