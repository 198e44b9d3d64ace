// Still copies of the game's own picture: the back buffer copied into a
// render-target texture, handed to sprite slots as captured sprites
// (kind 4), which own their texture.
#pragma once
#include <cstdint>

namespace gpu {
class Device;
class Surface;
class Texture;
}  // namespace gpu
class DX9_CSpriteMgr;
class DX9_CSprite;
class Framework;

struct ScreenShotHolder {
  gpu::Device* device = nullptr;
};

// A copy of the surface in the top-left of a power-of-two render target.
gpu::Texture* ConvSurfaceToTexture(gpu::Surface* surface, ScreenShotHolder* holder);
gpu::Texture* CaptureBackBuffer(ScreenShotHolder* holder);
// Makes the sprite a captured sprite of texture tex (which it then owns).
void MakeCapturedSprite(DX9_CSprite* s, gpu::Texture* tex);

bool GetScreenShot(DX9_CSpriteMgr* sprites, ScreenShotHolder* holder, int32_t id);
bool ReleaseScreenShot(DX9_CSpriteMgr* sprites, int32_t id);
bool GetScreenShot(Framework* hub, int32_t id);
bool ReleaseScreenShot(Framework* hub, int32_t id);
