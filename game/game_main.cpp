#include "game/game_main.h"

#include "framework/app.h"
#include "framework/device_holder.h"
#include "framework/frame_timer.h"
#include "framework/hub_records.h"
#include "framework/input.h"
#include "framework/wnd_main.h"
#include "game/play_record.h"
#include "game/save_data.h"
#include "game/setting_table.h"
#include "graphics/chara_mgr.h"
#include "graphics/fade_mgr.h"
#include "graphics/font_debug.h"
#include "graphics/font_gdi.h"
#include "graphics/sprite_mgr.h"
#include "sound/sound_mgr.h"
#include "platform/gpu.h"
#include "platform/window.h"
#include "stage/act_base.h"

namespace {
constexpr int kDebugOverlayKey = 0x51;  // Q
}

Game_Main::Game_Main()
    : WndMain(GetWndMain()), Registry(GetActRegistry()), Settings(GetSettingTable()) {}

Game_Main* GetGameMain() {
  static Game_Main instance;
  return &instance;
}

bool Game_Main::InitSystem(gpu::PresentParams* pp) {
  InitParams params;
  params.presentParams = pp;
  params.loadMode = 2;
  params.archiveFolder = "ArcFiles\\";
  params.textureFolder = "ArcFiles\\STGData\\texture\\";
  params.effectFile = "ArcFiles\\STGData\\system\\FxModel.fx";
  params.modelFolder = "ArcFiles\\STGData\\model\\";
  params.motionFolder = "ArcFiles\\STGData\\motion\\";
  params.soundFolder = "ArcFiles\\STGData\\sound\\";
  params.fontImage = "ArcFiles\\STGData\\texture\\font.psd";
  if (!Init(params)) return false;

  if (!Registry->CreateActClasses()) return false;

  // The 2D scale of the sprite manager and of the debug font: viewport
  // width / 1280 and height / 720; the debug font's cell is 20 x 20.
  plat::Viewport vp = m_DeviceHolder->m_Device->GetViewport();
  float scaleX = static_cast<float>(vp.width) / 1280.0f;
  float scaleY = static_cast<float>(vp.height) / 720.0f;
  m_SpriteMgr->SetScreenScale(scaleX, scaleY);
  m_FontDebug->SetScreenScale(scaleX, scaleY);
  m_FontDebug->SetCellSize(20, 20);

  plat::ShowCursor(false);
  return true;
}

bool Game_Main::RunFrame() {
  // 1. The window was closed: end.
  IWindow* window = WndMain;
  if (!window || !window->GetHwnd()) return false;

  // 2-4. Timing, joystick, memory figures.
  m_FrameTimer->Tick();
  m_FrameTimer->UpdateAverage();
  m_Input->PollJoystick();
  UpdateMemStats(m_MemStats);

  // 5. This frame's request lists start empty.
  m_FontDebug->Clear();
  m_FontGdi->ClearCmds();
  m_SpriteMgr->ClearReq();
  m_CharaMgr->ClearReqChara();

  // 6. One step of the state machine; 61 ends before anything is drawn.
  State = UpdateState();
  if (State == kStateQuit) return false;

  // 7-8. Transitions; Q toggles the debug overlay.
  m_FadeMgr->Update();
  if (m_KeyInput->IsPush(kDebugOverlayKey)) DebugOverlay ^= 1;
  if (DebugOverlay) DrawDebugInfo();

  // 9-13. Draw and present.
  WndMain->BeginFrame();
  m_SpriteMgr->DrawBack();
  m_CharaMgr->Draw(&WndMain->m_Camera);
  if (TextOnTop == 0) {
    m_FontDebug->Flush();
    m_SpriteMgr->DrawFront();
  } else {
    m_SpriteMgr->DrawFront();
    m_FontDebug->Flush();
  }
  WndMain->EndFrame();

  // 14. Loading pumps, each within its own budget (12, 12 and 8 ms).
  m_SpriteMgr->LoadProc();
  m_CharaMgr->LoadProc();
  m_CharaMgr->MotionLoadProc();

  // 15.
  WaitFrame();
  return true;
}

// UpdateState is in game/game_flow.cpp, DrawDebugInfo in game/game_texts.cpp.

// The save-data members are in game/save_glue.cpp.
