/*
 * Builds a shared unit circle as separate line segments, two vertices each.
 */
#include "graphics/prim_buffer.h"

#include <cmath>

DX9_CPrimBuffer::DX9_CPrimBuffer() {
  m_Circle.reserve(60);
  for (int i = 0; i < 30; ++i)
    for (int k = 0; k < 2; ++k) {
      // Segment 0 runs from 0 to 12 degrees, segment 29 from 348 to 360, closing the circle.
      float a = float((i + k) * 12) * 3.1415927f / 180.0f;
      m_Circle.push_back(PrimVertex{std::cos(a), std::sin(a), 0, 0xFFFFFFFF});
    }
}

DX9_CPrimBuffer* GetPrimBuffer() {
  static DX9_CPrimBuffer instance;
  return &instance;
}
