/*
 * Copies the back buffer into a new render-target texture and hands it to a sprite slot.
 * GetScreenShot first drops what the slot holds, then copies, then makes the slot a captured
 * sprite that owns the copy. A failed copy still leaves the slot captured, with a null texture, so
 * the earlier picture is gone either way. The overloads taking a Framework pass its sprite manager
 * and device holder on to the others.
 */
#include "graphics/capture.h"

#include "framework/framework.h"
#include "framework/error_box.h"
#include "graphics/sprite_mgr.h"
#include "platform/gpu_texture.h"

gpu::Texture* ConvSurfaceToTexture(gpu::Surface* surface, ScreenShotHolder* holder) {
  if (!surface || !holder || !holder->device) return nullptr;
  const gpu::SurfaceDesc desc = surface->GetDesc();
  // A 1280 x 720 surface gets a 2048 x 1024 texture.
  const uint32_t tw = gpu::NextPow2(desc.width), th = gpu::NextPow2(desc.height);
  if (tw == 0 || th == 0) return nullptr;
  gpu::Texture* tex =
      gpu::CreateTexture(holder->device, tw, th, 1, gpu::kUsageRenderTarget, desc.format, gpu::Pool::Default);
  if (!tex) {
    DebugPrint("Error!! : ConvSurfaceToTexture - Textureの作成に失敗！！\n");
    return nullptr;
  }
  gpu::Surface* level = tex->GetSurfaceLevel(0);
  if (!level) {
    DebugPrint("Error!! : ConvSurfaceToTexture - Surfaceの取得に失敗！！\n");
    tex->Release();
    return nullptr;
  }
  // The same rectangle on both sides copies pixel for pixel, without scaling; the texture right of
  // and below it is not written.
  const gpu::Rect r{0, 0, int32_t(desc.width), int32_t(desc.height)};
  if (!gpu::StretchRect(holder->device, surface, &r, level, &r)) {
    DebugPrint("Error!! : ConvSurfaceToTexture - StretchRect失敗！！\n");
    level->Release();
    tex->Release();
    return nullptr;
  }
  level->Release();
  return tex;
}

gpu::Texture* CaptureBackBuffer(ScreenShotHolder* holder) {
  if (!holder || !holder->device) return nullptr;
  gpu::Surface* back = gpu::GetBackBuffer(holder->device);
  if (!back) return nullptr;
  gpu::Texture* tex = ConvSurfaceToTexture(back, holder);
  back->Release();
  return tex;
}

void MakeCapturedSprite(DX9_CSprite* s, gpu::Texture* tex) {
  s->m_Kind = kSpriteCaptured;
  s->m_Texture = tex;
  s->m_LayerX = s->m_LayerY = 0;
  // The source rectangle spans the whole power-of-two texture, padding included, not just the
  // copied picture.
  s->m_Src = gpu::Rect{0, 0, tex ? int32_t(tex->Width()) : 0, tex ? int32_t(tex->Height()) : 0};
  s->m_PivotX = s->m_PivotY = 0;
  s->m_Scale = 0;
}

namespace {
// Any texture the slot holds goes: its own when captured, a reference otherwise.
void DropAnyTexture(DX9_CSprite* s) {
  // The kind decides who owns the texture, so this has to run before MakeCapturedSprite overwrites
  // both.
  if (s->m_Kind == kSpriteCaptured)
    s->DropTexture();
  else
    s->m_Texture = nullptr;
}
}  // namespace

bool GetScreenShot(DX9_CSpriteMgr* sprites, ScreenShotHolder* holder, int32_t id) {
  DX9_CSprite* s = sprites ? sprites->GetSprite(id) : nullptr;
  if (!s) return false;
  DropAnyTexture(s);
  gpu::Texture* tex = CaptureBackBuffer(holder);
  // Without a copy the slot is still a captured sprite, one that draws nothing.
  MakeCapturedSprite(s, tex);
  if (!tex) {
    ErrorBox("GetScreenShot失敗!!");
    return false;
  }
  return true;
}

bool ReleaseScreenShot(DX9_CSpriteMgr* sprites, int32_t id) {
  DX9_CSprite* s = sprites ? sprites->GetSprite(id) : nullptr;
  if (!s) return false;
  DropAnyTexture(s);
  return true;
}

bool GetScreenShot(Framework* hub, int32_t id) {
  return hub && GetScreenShot(hub->m_SpriteMgr, hub->m_ScreenShot, id);
}
bool ReleaseScreenShot(Framework* hub, int32_t id) { return hub && ReleaseScreenShot(hub->m_SpriteMgr, id); }
