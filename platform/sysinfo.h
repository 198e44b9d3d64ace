// GlobalMemoryStatus' role: memory figures in bytes, 64-bit (callers that
// keep 32-bit figures saturate).
#pragma once
#include <cstdint>

namespace plat {

struct MemoryStatus {
  uint64_t availPhys = 0;     // MemAvailable
  uint64_t availVirtual = 0;  // address-space limit minus what the process maps
};
bool GetMemoryStatus(MemoryStatus* out);

}  // namespace plat
