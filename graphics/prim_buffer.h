// Placeholder of the DX9_CPrimBuffer process singleton; its own work replaces it.
#pragma once

class DX9_CPrimBuffer {
 public:
  DX9_CPrimBuffer() = default;
};

DX9_CPrimBuffer* GetPrimBuffer();
