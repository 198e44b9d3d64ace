// OpenGL backend internals of gpu::Device. Only platform/ includes this.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/gpu.h"

namespace gpu {

struct GlState;

namespace gl {
Device* CreateDevice(const PresentParams& pp, int attempt);
void DestroyState(GlState* state);
bool Clear(Device* d, uint32_t flags, uint32_t argb, float z, uint32_t stencil);
bool BeginScene(Device* d);
bool EndScene(Device* d);
bool Present(Device* d, const Rect* src, const Rect* dst);
bool SetViewport(Device* d, const plat::Viewport& vp);
bool ReadBackBuffer(Device* d, std::vector<uint32_t>& argb);
uint32_t AvailableTextureMem(const Device* d);
}  // namespace gl

}  // namespace gpu
