#include "graphics/prim_buffer.h"

DX9_CPrimBuffer* GetPrimBuffer() {
  static DX9_CPrimBuffer instance;
  return &instance;
}
