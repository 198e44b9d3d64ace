// The hub of the 26 process singletons, in their fixed order. Wnd_Main and
// Game_Main derive from it, so all game code reaches every manager here.
#pragma once
#include <cstdint>

class DisplayModeList;
class FrameTimer;
class File_Manager;
class DeviceHolder;
class KeyInput;
struct SpareRecord;
class InputMgr;
struct MemStats;
struct SpareStrings;
class DX9_CSpriteMgr;
class Font_Gdi;
class Font_Debug;
struct ScreenShotHolder;
class DX9_CPrimBuffer;
class EffectHolder;
class EffectHandles;
class DX9_CCharaMgr;
class DS8_CSoundMgr;
class DX9_CFadeMgr;
struct DirInfo;
class SoundTable;
class STG_SceneList;
class HitCheckWork;
class StgData;
class PlayRecord;
class ActClassList;

namespace gpu {
struct PresentParams;
}

// Parameters of Framework::Init, in the system's order.
struct InitParams {
  gpu::PresentParams* presentParams = nullptr;
  int32_t loadMode = 2;  // archive first, then the loose file
  const char* archiveFolder = "";
  const char* textureFolder = "";
  const char* effectFile = "";
  const char* modelFolder = "";
  const char* motionFolder = "";
  const char* soundFolder = "";
  const char* fontImage = "";
};

class Framework {
 public:
  Framework();

  // Device, shader check, archives, load mode, window handles, drawing and
  // sound services. False at the first step that fails; what was made so
  // far is left to the exit destructors.
  bool Init(const InitParams& params);

  DisplayModeList* m_DisplayModes;   // 1
  FrameTimer* m_FrameTimer;          // 2
  File_Manager* m_FileMgr;           // 3
  DeviceHolder* m_DeviceHolder;      // 4
  KeyInput* m_KeyInput;              // 5
  SpareRecord* m_Spare;              // 6
  InputMgr* m_Input;                 // 7
  MemStats* m_MemStats;              // 8
  SpareStrings* m_SpareStrings;      // 9
  DX9_CSpriteMgr* m_SpriteMgr;       // 10
  Font_Gdi* m_FontGdi;               // 11
  Font_Debug* m_FontDebug;           // 12
  ScreenShotHolder* m_ScreenShot;    // 13
  DX9_CPrimBuffer* m_PrimBuffer;     // 14
  EffectHolder* m_Effect;            // 15
  EffectHandles* m_EffectHandles;    // 16
  DX9_CCharaMgr* m_CharaMgr;         // 17
  DS8_CSoundMgr* m_SoundMgr;         // 18
  DX9_CFadeMgr* m_FadeMgr;           // 19
  DirInfo* m_DirInfo;                // 20
  SoundTable* m_SoundTable;          // 21
  STG_SceneList* m_SceneList;        // 22
  HitCheckWork* m_HitCheck;          // 23
  StgData* m_StgData;                // 24
  PlayRecord* m_PlayRecord;          // 25
  ActClassList* m_ActClasses;        // 26
};

// Members without an accessor of their own, built by the hub on first use.
KeyInput* GetKeyInput();
MemStats* GetMemStats();
ScreenShotHolder* GetScreenShotHolder();
EffectHandles* GetEffectHandles();
