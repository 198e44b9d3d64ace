/*
 * Starts a scene and runs it frame by frame on the chip lists in PlayRecord. Scene_Select picks
 * the current scene, and Scene_Start then resets its chips and collects the playable ones in
 * GameChipList. A frame drops dead chips, gathers those in view in DrawChipList, scrolls and draws
 * them, and then runs their actions, the hit check and the after-actions. Scene chips belong to
 * their layers and are just dropped from the lists, while dead chips in ActChipList are deleted
 * here.
 */
#include "stage/scene_update.h"

#include <algorithm>
#include <cmath>

#include "game/game_main.h"
#include "game/play_record.h"
#include "graphics/camera.h"
#include "graphics/chara_game_def.h"
#include "stage/act_base.h"
#include "stage/chip.h"
#include "stage/hit_check.h"
#include "stage/runtime_deps.h"
#include "stage/scene.h"

namespace {
// Class object of a chip's chara; null for an index outside the list or an
// empty entry.
GameAct_Base* ClassOf(const ActClassList* classes, const DX9_CChara* chara) {
  const CharaGameDef* def = CharaDef(chara);
  // A negative index means no class. It has to be caught before the cast, which would turn -1 into
  // a huge size_t.
  if (!classes || !def || def->ClassIndex < 0) return nullptr;
  return (*classes)[static_cast<size_t>(def->ClassIndex)];
}

bool InView(const Chip* chip, const DX9_CChara* chara, const DX9_CCamera* camera) {
  const plat::Vec3 centre = CharaBoundCenter(chara);
  plat::Vec3 c;
  // The bound centre is relative to the chara, so the chip's World moves it into the scene. The
  // radius comes from the chip and is not scaled here. The camera must not be null;
  // CollectDrawChips sees to that.
  plat::Vec3TransformCoord(&c, &centre, &chip->World);
  return camera->IsSphereVisible(c, chip->Radius);
}
}  // namespace

bool Scene_Select(const SceneRuntime& rt, int32_t index) {
  STG_Scene* scene = rt.Scenes ? rt.Scenes->GetScene(index) : nullptr;
  // False covers both a missing scene and the one already current, so true means that CurScene has
  // changed.
  if (!scene || scene == rt.Record->CurScene) return false;
  rt.Record->CurScene = scene;
  return true;
}

bool Scene_LoadData(const SceneRuntime& rt, const STG_Scene* scene) {
  // No scene counts as success here, but as failure in Scene_ReleaseData. True does not tell
  // whether the single requests succeeded.
  if (!scene) return true;
  for (int32_t id : scene->SpriteIds) QueueSpriteLoad(rt.Sprites, id);
  for (int32_t index : scene->CharaIds) QueueCharaLoad(rt.Charas, index);
  for (int32_t slot : scene->MotionIds) QueueMotionLoad(rt.Charas, slot);
  return true;
}

bool Scene_ReleaseData(const SceneRuntime& rt, const STG_Scene* scene) {
  if (!scene) return false;
  for (int32_t id : scene->SpriteIds) QueueSpriteRelease(rt.Sprites, id);
  for (int32_t index : scene->CharaIds) UnloadCharaModels(rt.Charas, index);
  for (int32_t slot : scene->MotionIds) FreeMotionFrames(rt.Charas, slot);
  return true;
}

void ResetSceneChips(PlayRecord* record) {
  const STG_Scene* scene = record->CurScene;
  if (!scene) return;
  // Chips of disabled and skipped layers are reset too, unlike in BuildGameChipList.
  for (STG_Layer* layer : scene->Layers) {
    if (!layer) continue;
    for (Chip* chip : layer->Chips) Chip::Reset(chip);
  }
}

void BuildGameChipList(PlayRecord* record, const std::vector<int32_t>* skipList) {
  record->GameChipList.clear();
  const STG_Scene* scene = record->CurScene;
  if (!scene) return;
  for (size_t i = 0; i < scene->Layers.size(); ++i) {
    const STG_Layer* layer = scene->Layers[i];
    if (!layer || !layer->Enabled) continue;
    // The list holds layer positions: {0, 3} with five enabled layers leaves 1, 2 and 4. A null
    // list skips nothing.
    if (skipList && std::find(skipList->begin(), skipList->end(), static_cast<int32_t>(i)) !=
                        skipList->end()) {
      continue;
    }
    for (Chip* chip : layer->Chips) {
      if (!chip) continue;
      const DX9_CChara* chara = chip->GetChara();
      if (!chara) continue;
      // An undrawn do-nothing chip would do nothing at all.
      if (CharaGameFlag(chara, 1) && CharaDef(chara)->ClassName == "何もしない") continue;
      record->GameChipList.push_back(chip);
    }
  }
}

void DeleteDeadChips(std::vector<Chip*>& list) {
  for (Chip*& chip : list) {
    // For lists that own their chips. The entry becomes null instead of being erased, and
    // CompactChipList closes the gap afterwards.
    if (chip && !chip->Alive) {
      DeleteChip(chip);
      chip = nullptr;
    }
  }
}

bool CompactChipList(std::vector<Chip*>& list) {
  // Keeps the order of the survivors and deletes no chip: {A, dead, null, B} becomes {A, B} and
  // the result is true.
  auto end = std::remove_if(list.begin(), list.end(),
                            [](const Chip* c) { return !c || !c->Alive; });
  if (end == list.end()) return false;
  list.erase(end, list.end());
  return true;
}

void CollectDrawChips(PlayRecord* record, const std::vector<Chip*>& list,
                      const DX9_CCamera* camera) {
  // Without a camera nothing is collected, so in that frame no chip is drawn and no action runs.
  if (!camera) return;
  for (Chip* chip : list) {
    if (!chip || !chip->Alive) continue;
    const DX9_CChara* chara = chip->GetChara();
    if (chara && InView(chip, chara, camera)) record->DrawChipList.push_back(chip);
  }
}

void UpdateChipLists(PlayRecord* record, const DX9_CCamera* camera) {
  // Deleting must come before compacting, which would otherwise drop the last pointers to dead
  // chips in this list. DrawChipList may still point at chips deleted here, so it is rebuilt
  // before anything reads it.
  DeleteDeadChips(record->ActChipList);
  CompactChipList(record->GameChipList);
  CompactChipList(record->ActChipList);
  record->DrawChipList.clear();
  CollectDrawChips(record, record->GameChipList, camera);
  CollectDrawChips(record, record->ActChipList, camera);
}

void DrawChips(const SceneRuntime& rt) {
  PlayRecord* record = rt.Record;
  const plat::Vec3 step = record->ScrollStep;
  for (Chip* chip : record->DrawChipList) {
    if (!chip || !chip->Alive) continue;
    const DX9_CChara* chara = chip->GetChara();
    if (!chara) continue;
    // Without flag 2 a chip moves against the scroll: a step of x = 2 takes it from 10 to 8. Chips
    // outside DrawChipList are not shifted.
    if (!CharaGameFlag(chara, 2)) {
      chip->World.m[3][0] -= step.x;
      chip->World.m[3][1] -= step.y;
      chip->World.m[3][2] -= step.z;
    }
    // Flag 1 suppresses just the drawing; the chip stays in DrawChipList and still acts. The frame
    // is cut, not rounded, so 3.9 draws frame 3.
    if (!CharaGameFlag(chara, 1)) {
      QueueCharaDraw(rt.Charas, chip->CharaIndex, chip->World, chip->MotionRequest,
                     static_cast<int32_t>(std::trunc(chip->MotionFrame)), chip->BoneMatrices.get(),
                     chip->BoneCapacity, chip->Colour);
    }
  }
}

bool Scene_Start(const SceneRuntime& rt, const std::vector<int32_t>* skipList) {
  PlayRecord* record = rt.Record;
  // Emptied before DeleteActChips, so that it is not left pointing at deleted chips.
  record->DrawChipList.clear();
  record->ScrollVelocity = {};
  ResetSceneChips(record);
  record->DeleteActChips();
  record->ChipSerial = 0;
  ClearMotionLists(rt.Charas);
  BuildGameChipList(record, skipList);
  if (DX9_CCamera* camera = rt.Camera) {
    if (record->CurScene) record->CurScene->ApplyCamera(camera);
    // ApplyCamera has rebuilt the view already, but without a current scene this is the call that
    // does it.
    camera->UpdateView();
    camera->SetProjection(camera->m_Ortho != 0);
    camera->UpdateFrustum();
  }
  record->Camera = rt.Camera;
  return true;
}

bool Scene_Update(const SceneRuntime& rt) {
  PlayRecord* record = rt.Record;
  DX9_CCamera* camera = rt.Camera;

  // Runs before the scroll, so what is in view is judged by the positions the last frame left.
  UpdateChipLists(record, camera);

  const float f = SpeedFactorOf(rt.Timer);
  // The velocity is per frame at factor 1. At half the nominal rate the factor is 2, so a velocity
  // of 3 gives a step of 6 and the scroll speed holds.
  record->ScrollStep = {record->ScrollVelocity.x * f, record->ScrollVelocity.y * f,
                        record->ScrollVelocity.z * f};
  if (camera) {
    camera->m_Pos = camera->m_Pos + record->ScrollStep;
    camera->UpdateView();
  }
  record->CalcFieldRects();

  // Runs before the actions, so an action finds World already shifted by this frame's step.
  DrawChips(rt);

  bool keepRunning = true;
  std::vector<Chip*>& draw = record->DrawChipList;
  // The list stays as it is until the next frame's UpdateChipLists.
  DrawChipIndexScope index(record->DrawIndex);
  for (size_t i = 0; i < draw.size(); ++i) {
    Chip* chip = draw[i];
    if (!chip) continue;
    // An earlier action may have killed this chip. The pointer is still good, since dead chips are
    // deleted in the next UpdateChipLists.
    if (chip->Alive) {
      if (GameAct_Base* cls = ClassOf(rt.Classes, chip->GetChara())) cls->Action(chip);
    }
    // Tested outside the Alive check, so a chip that dies in its own action can still end the
    // scene. The loop goes on, and the other chips finish the frame.
    if (chip->SceneEndRequest) keepRunning = false;
  }

  // Placed between the two passes so that AfterAction can respond to this frame's hits. The second
  // pass tests Alive again because chips may have died since the first.
  if (rt.Hits) HitCheck_Update(rt.Hits, draw);

  for (size_t i = 0; i < draw.size(); ++i) {
    Chip* chip = draw[i];
    if (!chip || !chip->Alive) continue;
    if (GameAct_Base* cls = ClassOf(rt.Classes, chip->GetChara())) cls->AfterAction(chip);
  }
  return keepRunning;
}

// Game_Main's scene members: the hub's own services and the main camera.
namespace {
// Built afresh for each call, so a changed hub pointer or scene camera counts from the next call
// on. Selecting, starting and updating use Record without a null check, so it must be set by then.
SceneRuntime RuntimeOf(const Game_Main* gm) {
  SceneRuntime rt;
  rt.Record = gm->m_PlayRecord;
  rt.Charas = gm->m_CharaMgr;
  rt.Sprites = gm->m_SpriteMgr;
  rt.Timer = gm->m_FrameTimer;
  rt.Hits = gm->m_HitCheck;
  rt.Classes = gm->m_ActClasses;
  rt.Scenes = gm->m_SceneList;
  rt.Camera = SceneCamera(gm->WndMain);
  return rt;
}
}  // namespace

bool Game_Main::SelectScene(int32_t index) { return Scene_Select(RuntimeOf(this), index); }
bool Game_Main::LoadSceneData(STG_Scene* scene) { return Scene_LoadData(RuntimeOf(this), scene); }
bool Game_Main::ReleaseSceneData(STG_Scene* scene) {
  return Scene_ReleaseData(RuntimeOf(this), scene);
}
bool Game_Main::StartScene(const std::vector<int32_t>* skipList) {
  return Scene_Start(RuntimeOf(this), skipList);
}
bool Game_Main::UpdateScene() { return Scene_Update(RuntimeOf(this)); }

std::vector<std::vector<int32_t>> Game_Main::DefaultSkipLayerLists() {
  // Entry i lists the layer positions BuildGameChipList leaves out; the empty entries 3 and 4 skip
  // nothing.
  return {
      {0, 3, 4, 5, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 19, 20},
      {3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 19, 20, 21, 22},
      {6, 9, 18, 21, 22, 24},
      {},
      {},
      {4},
      {3, 4, 5, 7, 8, 9, 10, 12, 14, 15, 16, 18, 25, 26},
      {3, 4, 5, 7, 8, 9, 10, 13, 16, 17},
  };
}

void Game_Main::InitSkipLayerLists() { SkipLayerLists = DefaultSkipLayerLists(); }

const std::vector<int32_t>* Game_Main::GetSkipLayerList(int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(SkipLayerLists.size())) return nullptr;
  // Points into SkipLayerLists, so InitSkipLayerLists makes it stale. The null for a bad index
  // makes StartScene skip no layer.
  return &SkipLayerLists[index];
}
