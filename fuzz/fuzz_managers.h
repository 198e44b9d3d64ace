// Puts the process managers a fuzz target touches back to their empty state
// between inputs, so every input starts alike and nothing an earlier one
// queued (chara loads, sprite loads, chips) hides a path from the next.
#pragma once
#include "game/play_record.h"
#include "graphics/chara_mgr.h"
#include "graphics/font_debug.h"
#include "graphics/font_gdi.h"
#include "graphics/sprite_mgr.h"
#include "sound/sound_table.h"
#include "stage/scene.h"
#include "stage/stg_data.h"

namespace fuzzing {

// Charas, motions and both load queues of the chara manager (nothing runs
// its load machines here, so nothing is in flight).
inline void ResetCharas(DX9_CCharaMgr* mgr) {
  mgr->DeleteAllChara();
  mgr->DeleteAllMotion();
  mgr->LoadCount = 0;
  mgr->LoadState = 0;
  mgr->MotionCount = 0;
  mgr->MotionState = 0;
  mgr->ClearReqChara();
}

inline void ResetSprites(DX9_CSpriteMgr* mgr) {
  mgr->ClearSprites();
  if (mgr->m_LoadState == 0) mgr->m_LoadQueue.clear();
  mgr->ClearReq();
}

// The chip lists and the game's progress, as a new game finds them.
inline void ResetPlayRecord(PlayRecord* rec) {
  rec->DeleteActChips();
  rec->DrawChipList.clear();
  rec->GameChipList.clear();
  rec->CurScene = nullptr;
  rec->Camera = nullptr;
  rec->ResetForLoad();
  rec->ChipSerial = 0;
  rec->ScrollVelocity = {};
  rec->ScrollStep = {};
  rec->GameOver = 0;
  rec->Stage = 1;
  rec->Difficulty = 1;
  rec->Score = 0;
  rec->ExtendCount = 0;
  rec->Lives = 2;
  rec->SpeedMode = 0;
  rec->Shield = 0;
  rec->Weapon = 0;
  rec->AltEnding = 0;
  rec->DebugWord = 0;
  for (float& f : rec->LevelFactor) f = 1.0f;
}

// Everything the stage load and the scene runtime fill.
inline void ResetStageManagers() {
  ResetPlayRecord(GetPlayRecord());
  GetSceneList()->DeleteAll();
  ResetCharas(GetCharaMgr());
  ResetSprites(GetSpriteMgr());
  GetSoundTable()->Clear();
  GetStgData()->ResetForLoad();
  GetFontGdi()->ClearCmds();
  GetFontDebug()->ClearCmds();
}

}  // namespace fuzzing
