// Small process singletons of the hub that belong to no other subsystem.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gpu {
class Device;
}

struct SpareRecord {
  uint32_t words[8] = {};
  uint8_t bytes[3] = {};
  uint16_t half = 0;
};
SpareRecord* GetSpareRecord();

struct SpareStrings {
  uint8_t flag = 0;
  uint32_t word = 0;
  std::string strings[8];
};
SpareStrings* GetSpareStrings();

struct MemStats {
  gpu::Device* device = nullptr;  // borrowed
  uint32_t availPhys = 0;
  uint32_t availVirtual = 0;
  uint32_t availTexture = 0;
};
// The once-a-second stamp of UpdateMemStats (process-wide unless given).
struct MemStatsClock {
  bool started = false;
  uint32_t stamp = 0;
};
// Refreshes the figures at most once a second (0 until the first second);
// figures that do not fit 32 bits saturate.
void UpdateMemStats(MemStats* stats, MemStatsClock* clock = nullptr);
uint32_t SaturateU32(uint64_t v);

struct DirInfo {
  std::string currentDir;
  std::map<uint32_t, std::vector<uint8_t>> buffers;
};
DirInfo* GetDirInfo();
