// Framework::Init: the system initialisation's service steps, in order.
#include "framework/app.h"
#include "framework/archive.h"
#include "framework/device_holder.h"
#include "framework/error_box.h"
#include "framework/file_manager.h"
#include "framework/framework.h"
#include "framework/hub_records.h"
#include "framework/input.h"
#include "graphics/capture.h"
#include "graphics/chara_mgr.h"
#include "graphics/effect.h"
#include "graphics/fade_mgr.h"
#include "graphics/font_debug.h"
#include "graphics/font_gdi.h"
#include "graphics/prim_buffer.h"
#include "graphics/sprite_mgr.h"
#include "platform/gpu.h"
#include "platform/gpu_effect.h"
#include "platform/gpu_sprite.h"
#include "platform/signals.h"
#include "sound/sound_mgr.h"

bool Framework::Init(const InitParams& params) {
  // 1. The device, kept by the holder.
  gpu::Device* device = DX9_CreateDevice(m_DeviceHolder, params.presentParams);
  if (!device) return false;

  // 2. Pixel shader 2.0 at least.
  gpu::Caps caps = device->GetCaps();
  if (caps.pixelShaderMajor < 2) {
    ErrorBox("ピクセルシェーダ %d.%d が動作しない環境です", 2, 0);
    return false;
  }

  // 3. The viewport, for the screen size of step 15.
  plat::Viewport viewport = device->GetViewport();

  // 4. Archives of the archive folder; without any the game runs on loose
  //    files. A termination request stops the mount, and the start-up.
  {
    plat::GamePhaseScope phase(plat::GamePhase::Mounting);
    m_FileMgr->ArcIndex()->MountDirectory(params.archiveFolder, ".",
                                          [] { return plat::TerminationSignal() != 0; });
  }
  if (plat::TerminationSignal()) {
    NoteStartUpStopped();
    return false;
  }

  // 5. Every request from here on uses this load mode.
  m_FileMgr->SetLoadMode(params.loadMode);

  // 6. The window to the key readers, the device to the memory figures.
  HWND window = params.presentParams->window;
  m_KeyInput->m_Window = window;
  m_Input->m_Window = window;
  m_MemStats->device = device;

  // 7. Sprite manager: device, a new sprite object, texture folder. Every
  //    2D draw goes through the sprite object, so without one the game
  //    cannot start.
  gpu::Sprite* sprite = gpu::CreateSprite(device);
  if (!sprite) return false;
  m_SpriteMgr->Setup(device, sprite, params.textureFolder);

  // 8. The text overlay's font.
  if (!m_FontGdi->Init(device, m_SpriteMgr->m_Sprite)) return false;

  // 9. The debug font from its document.
  if (!m_FontDebug->Init(device, m_SpriteMgr->m_Sprite, params.fontImage)) return false;

  // 10. The device to the screenshot holder and to DX9_CPrimBuffer.
  m_ScreenShot->device = device;
  m_PrimBuffer->m_Device = device;

  // 11. EffectHolder: device, LoadEffect(params.effectFile); no effect fails.
  m_Effect->Device = device;
  if (m_Effect->Effect) gpu::ReleaseEffect(m_Effect->Effect);  // an earlier start-up's
  m_Effect->Effect = m_Effect->LoadEffect(params.effectFile);
  if (!m_Effect->Effect) return false;

  // 12. GetEffectHandles into m_EffectHandles; false fails.
  if (!GetEffectHandles(m_Effect->Effect, m_EffectHandles)) return false;

  // 13. Chara manager: effect, device, model and motion folders, vertex
  //     declaration. Without the declaration no chara can be drawn, so it
  //     fails start-up rather than leave a game that shows nothing.
  m_CharaMgr->SetEffect(m_Effect->Effect);
  m_CharaMgr->SetDevice(device);
  m_CharaMgr->SetFolders(params.modelFolder, params.motionFolder);
  if (!m_CharaMgr->CreateVertexDecl()) return false;

  // 14. Sound output and the 32 tracks with their threads.
  if (!m_SoundMgr->Init(window, params.soundFolder)) return false;

  // 15. The transitions' screen size is the viewport's.
  m_FadeMgr->SetScreenSize(int(viewport.width), int(viewport.height));
  return true;
}
