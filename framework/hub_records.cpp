#include "framework/hub_records.h"

#include "platform/files.h"

SpareRecord* GetSpareRecord() {
  static SpareRecord instance;
  return &instance;
}

SpareStrings* GetSpareStrings() {
  static SpareStrings instance;
  return &instance;
}

DirInfo* GetDirInfo() {
  static DirInfo instance{plat::CurrentDirectory(), {}};
  return &instance;
}

void UpdateMemStats(MemStats* stats) {
  // Placeholder: the figures stay 0 until the framework work fills this in.
  (void)stats;
}
