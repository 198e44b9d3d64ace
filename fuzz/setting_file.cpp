// "setting.dat": any bytes are refused or give a record within its ranges.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "game/save_data.h"
#include "tools/lib/fuzz_seeds.h"
#include "tools/lib/save_writer.h"

// Decodes arbitrary bytes as a settings record and traps unless an accepted one has a difficulty
// of 0 to 2, no NaN volume and an encoded size of kSettingFileSize.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  tools::WriteSeedsIfEmpty(argc, argv, [] {
    SettingData d;
    InitSettingData(&d);
    tools::SeedList seeds = {tools::WriteSettingFileBytes(d)};
    d.fullScreen = 7;
    d.difficulty = 5;
    d.screenSizeIndex = -3;
    // NaN fails every ordered comparison, so a range test written with < and > alone would let it
    // through.
    d.masterVolume = NAN;
    seeds.push_back(tools::WriteSettingFileBytes(d));
    return seeds;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SettingData d;
  if (!DecodeSettingFile(data, size, &d)) return 0;
  if (d.difficulty < 0 || d.difficulty > 2) __builtin_trap();
  if (std::isnan(d.masterVolume) || std::isnan(d.seVolume) || std::isnan(d.bgmVolume)) __builtin_trap();
  std::vector<uint8_t> again = EncodeSettingFile(d);
  if (again.size() != kSettingFileSize) __builtin_trap();
  return 0;
}
