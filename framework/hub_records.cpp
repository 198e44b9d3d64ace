/*
 * Holds small process-wide records and refreshes the memory figures from the platform and the
 * device.
 */
#include "framework/hub_records.h"

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/gpu.h"
#include "platform/sysinfo.h"

SpareRecord* GetSpareRecord() {
  static SpareRecord instance;
  return &instance;
}

SpareStrings* GetSpareStrings() {
  static SpareStrings instance;
  return &instance;
}

DirInfo* GetDirInfo() {
  // The directory is read once, on the first call; a later change of folder is not picked up here.
  static DirInfo instance{plat::CurrentDirectory(), {}};
  return &instance;
}

uint32_t SaturateU32(uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(v); }

void UpdateMemStats(MemStats* stats, MemStatsClock* clock) {
  static MemStatsClock processClock;
  if (!clock) clock = &processClock;
  uint32_t now = plat::TimeGetTime();
  if (!clock->started) {
    clock->started = true;
    clock->stamp = now;
  }
  // The first call has just stamped now, so it leaves here. With stamp 5000, a call at 6000 still
  // returns and one at 6001 refreshes; the unsigned difference survives the counter's wrap.
  if (now - clock->stamp <= 1000) return;
  plat::MemoryStatus ms;
  if (plat::GetMemoryStatus(&ms)) {
    // Figures past 4 GiB saturate rather than wrap.
    stats->availPhys = SaturateU32(ms.availPhys);
    stats->availVirtual = SaturateU32(ms.availVirtual);
  }
  stats->availTexture = stats->device ? stats->device->AvailableTextureMem() : 0;
  clock->stamp = now;
}
