// Line primitives kept by the hub: the device, seven counters and a unit
// circle of 30 segments as a line list. Nothing reads or draws them.
#pragma once
#include <cstdint>
#include <vector>

namespace gpu {
class Device;
}

struct PrimVertex {
  float x = 0, y = 0, z = 0;
  uint32_t colour = 0xFFFFFFFF;
};

class DX9_CPrimBuffer {
 public:
  DX9_CPrimBuffer();
  gpu::Device* m_Device = nullptr;
  int32_t m_Counters[7] = {};
  std::vector<PrimVertex> m_Circle;  // 60 vertices
};

DX9_CPrimBuffer* GetPrimBuffer();
