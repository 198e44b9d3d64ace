// Writers of "setting.dat" and "score.dat" images, byte by byte, with
// switches for the damaged files a reader must refuse.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/save_data.h"

namespace tools {

struct SaveFileOptions {
  std::string magic = "BWI5";
  // Score lists (names, scores, stages, extras, spares): the count written
  // and that many entries (entries past 32 are empty or zero).
  uint32_t listCount[5] = {32, 32, 32, 32, 32};
  uint8_t nameKey = kScoreNameKey;
  size_t truncateTo = SIZE_MAX;  // cut the image to this many bytes
};

std::vector<uint8_t> WriteSettingFileBytes(const SettingData& data, const SaveFileOptions& o = {});
std::vector<uint8_t> WriteScoreFileBytes(const ScoreData& data, const SaveFileOptions& o = {});

}  // namespace tools
