// The game-data load: the stage file, its settings chara (the game-flow
// table) and the sprites the flow itself needs.
#include <algorithm>
#include <string>
#include <vector>

#include "framework/device_holder.h"
#include "framework/error_box.h"
#include "framework/file_manager.h"
#include "framework/file_util.h"
#include "framework/wnd_main.h"
#include "game/game_data.h"
#include "game/game_main.h"
#include "game/play_record.h"
#include "game/setting_table.h"
#include "graphics/camera.h"
#include "graphics/chara.h"
#include "graphics/chara_mgr.h"
#include "graphics/font_debug.h"
#include "graphics/sprite_mgr.h"
#include "platform/clock.h"
#include "platform/gpu.h"
#include "platform/msgbox.h"
#include "platform/signals.h"
#include "sound/sound_mgr.h"
#include "sound/sound_table.h"
#include "stage/act_base.h"
#include "stage/chara_param.h"
#include "stage/scene.h"
#include "stage/stg_data.h"
#include "stage/stg_loader.h"

namespace {

// Brings a stage into memory and leaves Game_Main with the sprites, cursors and settings chara
// that later states use. LoadGameData drives the work: it empties the managers, requests the file,
// lets STG_Loader parse it, binds and converts the charas, then checks the settings chara.
// InfoChara is the shared result, since FlowInt reads the flow table through it and answers -1
// while it is null.
constexpr const char* kStgFolder = "ArcFiles\\STGData\\stg\\";
constexpr const char* kStgDefault = "ArcFiles\\STGData\\stg\\BrassWren.stg";

// Bind every chara to its class, then convert every chara's parameters.
void BindAndConvertCharas(DX9_CCharaMgr* charas, const ActClassList* classes) {
  for (int32_t i = 0; i < charas->GetCharaCount(); ++i) {
    if (DX9_CChara* c = charas->GetChara(i)) BindCharaClass(c, classes);
  }
  // A second pass, because a single loop would convert chara 0 while chara 1 is still unbound.
  for (int32_t i = 0; i < charas->GetCharaCount(); ++i) {
    if (DX9_CChara* c = charas->GetChara(i)) ConvCharaParam(c, classes);
  }
}

// What the stage reader refused, for the line under the box.
std::string StgLoadFailure(int32_t result) {
  switch (result) {
    case kStgLoadNoData: return "no data";
    case kStgLoadBadHeader: return "no stage file of version 0 to 8, or it ends before @END";
    case kStgLoadCharaFailed: return "@CHARA section damaged, or more than 2048 charas";
    default: break;
  }
  static const struct {
    int32_t result;
    const char* section;
  } kSections[] = {{kStgLoadToolFailed, "@TOOL"},         {kStgLoadSceneFailed, "@SCENE"},
                   {kStgLoadSpriteFailed, "@SPRITE"},     {kStgLoadMotionFailed, "@MOTION"},
                   {kStgLoadLayerFailed, "@LAYER"},       {kStgLoadSoundFailed, "@SOUND"},
                   {kStgLoadSpriteIdFailed, "@SPRITEID"}, {kStgLoadCharaIdFailed, "@CHARAID"},
                   {kStgLoadMotionIdFailed, "@MOTIONID"}};
  for (const auto& s : kSections)
    if (s.result == result) return std::string(s.section) + " section damaged";
  // A code in neither the switch nor the table is still reported, by its number.
  return "load result " + std::to_string(result);
}

}  // namespace

std::string GetStgFilePath() {
  std::vector<std::string> names;
  if (GetFileList(kStgFolder, &names) && !names.empty()) {
    // Sorting makes the choice independent of the listing's order. The comparison is by byte, so
    // "Z.stg" comes before "a.stg".
    std::sort(names.begin(), names.end());
    return std::string(kStgFolder) + names.front();
  }
  return kStgDefault;
}

DX9_CChara* FindCharaByName(Framework* fw, const std::string& name) {
  DX9_CCharaMgr* m = fw->m_CharaMgr;
  for (int32_t i = 0; i < m->GetCharaCount(); ++i) {
    DX9_CChara* c = m->GetChara(i);
    if (c && c->Name == name) return c;
  }
  return nullptr;
}

// Class index 0 is refused outright, so a chara whose ClassIndex is 0 never matches through a
// lookup that gave 0. The size tests are minimums: 35 integers and 6 floats pass, and so do more.
bool IsFlowTableChara(const DX9_CChara* chara, const ActClassList* classes) {
  if (!chara) return false;
  int32_t seq = FindClassIndexByName(classes, kFlowClassName);
  return seq != 0 && chara->ClassIndex == seq && chara->ParamI.size() >= size_t(kFlowIntCount) &&
         chara->ParamF.size() >= size_t(kFlowFloatCount);
}

// An entry the chara lacks becomes 1.0, which leaves a product unchanged. LoadGameData calls this
// only after IsFlowTableChara has found all six floats.
void SetLevelFactor(Framework* fw, const DX9_CChara* info) {
  for (int i = 0; i < kFlowFloatCount; ++i) fw->m_PlayRecord->LevelFactor[i] = info->ParamFOr(size_t(i), 1.0f);
}

int32_t Game_Main::FlowInt(int32_t n) const {
  // A negative n must be turned away before the cast, since size_t(-1) is the largest index there
  // is.
  if (!InfoChara || n < 0) return -1;
  return InfoChara->ParamIOr(size_t(n), -1);
}

void Game_Main::ClearScreen() {
  gpu::Device* dev = m_DeviceHolder ? m_DeviceHolder->m_Device : nullptr;
  if (!dev) return;
  for (int i = 0; i < 4; ++i) {
    dev->Clear(gpu::kClearTarget, 0xFF000000u, 1.0f, 0);
    // With letterboxing the picture goes through the window's source and destination rectangles;
    // otherwise null stands for the whole area.
    if (WndMain && WndMain->m_Letterbox) {
      dev->Present(&WndMain->m_SrcRect, &WndMain->m_DstRect);
    } else {
      dev->Present(nullptr, nullptr);
    }
  }
}

// Copies the difficulty from the play record and the volumes, turned into level indices, from the
// sound manager, so both must hold their current values before the call.
bool Game_Main::SyncOptionCursors() {
  Options.Difficulty = m_PlayRecord->Difficulty;
  Options.VolumeIndex[0] = Settings->VolumeToIndex(m_SoundMgr->GetMasterVolume());
  Options.VolumeIndex[1] = Settings->VolumeToIndex(m_SoundMgr->GetSeVolume());
  Options.VolumeIndex[2] = Settings->VolumeToIndex(m_SoundMgr->GetBgmVolume());
  return true;
}

bool Game_Main::LoadGameData(bool* stopped) {
  // A termination request ends the load where it is, without a message.
  auto stop = [stopped] {
    // The flag is raised only here, so a false return with *stopped still false means a failure
    // that has shown its message.
    if (!plat::TerminationSignal()) return false;
    if (stopped) *stopped = true;
    return true;
  };
  if (stopped) *stopped = false;
  // 1.
  m_FontDebug->AddColor(0xFFFFFFFF);
  m_FontDebug->AddScale(1, 1);
  // 2-3.
  m_StgData->ResetForLoad();
  m_PlayRecord->ResetForLoad();
  m_SpriteMgr->ClearSprites();
  m_CharaMgr->DeleteAllChara();
  m_CharaMgr->DeleteAllMotion();
  m_SceneList->DeleteAll();
  m_SoundTable->Clear();
  // CurScene may point into the scene list just emptied, so it must not outlive it.
  m_PlayRecord->CurScene = nullptr;

  // 4-6.
  std::string path = GetStgFilePath();
  File_Request* req = m_FileMgr->Request(0, path);
  while (!req->IsDone()) plat::SleepMs(1);
  // The wait above is not cut short: a termination request takes effect once the file request is
  // done. Each way out from here deletes the request.
  if (stop()) {
    req->Delete();
    return false;
  }
  if (!req->data) {
    // Why, on the line under the box (a damaged archive entry, a refused file).
    plat::SetFailureCause(path + ": " + req->error);
    ErrorBox("'%s'ファイルがありません", path.c_str());
    req->Delete();
    return false;
  }

  // 7-8. The parse ends before its data is freed.
  auto* loader = new STG_Loader(req->data.get(), req->size);
  // Result stays 0 while the parse runs, and this thread only polls. Stop asks for an early end,
  // but the loop still waits until a result is posted.
  while (loader->Result() == 0) {
    if (stop()) loader->Stop();
    plat::SleepMs(1);
  }
  // Taken now because the loader is gone after WaitAndDelete.
  int32_t result = loader->Result();
  STG_Loader::WaitAndDelete(loader);
  req->Delete();
  // Tested before the result, so a parse cut short by termination is not reported as a damaged
  // file.
  if (stop()) return false;
  if (result != kStgLoadOk) {
    plat::SetFailureCause(path + ": " + StgLoadFailure(result));
    ErrorBox("'%s'ファイルが不明です", path.c_str());
    return false;
  }

  // 10-11. A settings chara of another class lacks the table's entries: it
  // counts as missing.
  InfoChara = FindCharaByName(this, kInfoCharaName);
  // Must come before the check below, which reads the class index and the parameter vectors.
  BindAndConvertCharas(m_CharaMgr, m_ActClasses);
  if (!IsFlowTableChara(InfoChara, m_ActClasses)) {
    // Cleared so that FlowInt answers -1 instead of reading a chara of the wrong class.
    InfoChara = nullptr;
    ErrorBox("'%s'が見つかりませんでした", kInfoCharaName);
    return false;
  }
  SetLevelFactor(this, InfoChara);

  // 12. Crossfade and capture fill their sprites themselves.
  FadeSprite = m_SpriteMgr->AddSpriteDef("fade.psd", "");
  CrossFadeSprite = m_SpriteMgr->AddSpriteDef("crossfade.psd", "");
  m_SpriteMgr->CreateSprite(FadeSprite);
  CaptureSprite = m_SpriteMgr->AddSpriteDef("capture.psd", "");

  // 13-14.
  static constexpr int32_t kCursorKeys[4] = {22, 23, 24, 31};
  // The highest key, 31, lies within the 35 integers already checked, so all four entries exist.
  // The title menu draws element 0, and the name entry blinks element 3.
  for (int i = 0; i < 4; ++i) {
    CursorSprite[i] = FlowInt(kCursorKeys[i]);
    m_SpriteMgr->CreateSprite(CursorSprite[i]);
  }
  TitleItem = 0;

  // 15-16.
  if (WndMain) {
    WndMain->m_Camera.m_Ortho = 1;
    WndMain->m_Camera.SetProjection(true);
  }
  // The reset comes first; in the other order it would wipe the difficulty and volume indices just
  // copied in.
  Options = OptionCursors{};
  SyncOptionCursors();
  return true;
}
