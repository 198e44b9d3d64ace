/*
 * Gathers the process singletons into one hub of pointers that it does not own. Each accessor here
 * builds its object as a function-local static on the first call and returns that same instance
 * afterwards, so every Framework object shares one set. Members are initialised in the order the
 * class declares them, so moving a declaration in the header also moves the point where its
 * singleton is built. The devices and windows these objects work with are supplied later, by
 * Framework::Init.
 */
#include "framework/framework.h"

#include "framework/device_holder.h"
#include "framework/display_modes.h"
#include "framework/file_manager.h"
#include "framework/frame_timer.h"
#include "framework/hub_records.h"
#include "framework/input.h"
#include "game/play_record.h"
#include "graphics/capture.h"
#include "graphics/chara_mgr.h"
#include "graphics/effect.h"
#include "graphics/fade_mgr.h"
#include "graphics/font_debug.h"
#include "graphics/font_gdi.h"
#include "graphics/prim_buffer.h"
#include "graphics/sprite_mgr.h"
#include "sound/sound_mgr.h"
#include "sound/sound_table.h"
#include "stage/act_base.h"
#include "stage/hit_check.h"
#include "stage/scene.h"
#include "stage/stg_data.h"

// An accessor called before the first Framework is constructed builds its object earlier, and so
// shifts its place in the destruction order.
KeyInput* GetKeyInput() {
  static KeyInput instance;
  return &instance;
}
MemStats* GetMemStats() {
  // The device in it is null until Framework::Init stores one; until then UpdateMemStats reports 0
  // for texture memory.
  static MemStats instance;
  return &instance;
}
ScreenShotHolder* GetScreenShotHolder() {
  static ScreenShotHolder instance;
  return &instance;
}
EffectHandles* GetEffectHandles() {
  static EffectHandles instance;
  return &instance;
}

// The order of these calls is the order of construction, and so the reverse
// of destruction at exit: sound before files, every Direct3D holder before
// the device holder, the display-mode list last.
Framework::Framework()
    : m_DisplayModes(GetDisplayModeList()),
      m_FrameTimer(GetFrameTimer()),
      m_FileMgr(GetFileManager()),
      m_DeviceHolder(GetDeviceHolder()),
      m_KeyInput(GetKeyInput()),
      m_Spare(GetSpareRecord()),
      m_Input(GetInputMgr()),
      m_MemStats(GetMemStats()),
      m_SpareStrings(GetSpareStrings()),
      m_SpriteMgr(GetSpriteMgr()),
      m_FontGdi(GetFontGdi()),
      m_FontDebug(GetFontDebug()),
      m_ScreenShot(GetScreenShotHolder()),
      m_PrimBuffer(GetPrimBuffer()),
      m_Effect(GetEffectHolder()),
      m_EffectHandles(GetEffectHandles()),
      m_CharaMgr(GetCharaMgr()),
      m_SoundMgr(GetSoundMgr()),
      m_FadeMgr(GetFadeMgr()),
      m_DirInfo(GetDirInfo()),
      m_SoundTable(GetSoundTable()),
      m_SceneList(GetSceneList()),
      m_HitCheck(GetHitCheckWork()),
      m_StgData(GetStgData()),
      m_PlayRecord(GetPlayRecord()),
      m_ActClasses(GetActClassList()) {}
