// Placeholder until the OpenGL backend lands: every GL device attempt fails.
#include "platform/gpu_gl.h"

namespace gpu {
struct GlState {};
namespace gl {
Device* CreateDevice(const PresentParams&, int) { return nullptr; }
void DestroyState(GlState* state) { delete state; }
bool Clear(Device*, uint32_t, uint32_t, float, uint32_t) { return false; }
bool BeginScene(Device*) { return false; }
bool EndScene(Device*) { return false; }
bool Present(Device*, const Rect*, const Rect*) { return false; }
bool SetViewport(Device*, const plat::Viewport&) { return false; }
bool ReadBackBuffer(Device*, std::vector<uint32_t>&) { return false; }
uint32_t AvailableTextureMem(const Device*) { return 0; }
}  // namespace gl
}  // namespace gpu
