// Running a scene: select, load, release, start and one frame of update,
// over the services a SceneRuntime names. Game_Main's scene members call
// these with its own hub pointers and the main camera.
#pragma once
#include <cstdint>
#include <vector>

class ActClassList;
class Chip;
class DX9_CCamera;
class DX9_CCharaMgr;
class DX9_CSpriteMgr;
class FrameTimer;
class HitCheckWork;
class PlayRecord;
class STG_Scene;
class STG_SceneList;

struct SceneRuntime {
  PlayRecord* Record = nullptr;
  DX9_CCharaMgr* Charas = nullptr;
  DX9_CSpriteMgr* Sprites = nullptr;
  FrameTimer* Timer = nullptr;
  HitCheckWork* Hits = nullptr;
  ActClassList* Classes = nullptr;
  STG_SceneList* Scenes = nullptr;
  DX9_CCamera* Camera = nullptr;
};

bool Scene_Select(const SceneRuntime& rt, int32_t index);
bool Scene_LoadData(const SceneRuntime& rt, const STG_Scene* scene);
bool Scene_ReleaseData(const SceneRuntime& rt, const STG_Scene* scene);
bool Scene_Start(const SceneRuntime& rt, const std::vector<int32_t>* skipList);
// One frame; false when a chip asked for the end of the scene.
bool Scene_Update(const SceneRuntime& rt);

// The steps, for the scene functions and their tests.
void ResetSceneChips(PlayRecord* record);
void BuildGameChipList(PlayRecord* record, const std::vector<int32_t>* skipList);
void UpdateChipLists(PlayRecord* record, const DX9_CCamera* camera);
void DeleteDeadChips(std::vector<Chip*>& list);
bool CompactChipList(std::vector<Chip*>& list);
void CollectDrawChips(PlayRecord* record, const std::vector<Chip*>& list,
                      const DX9_CCamera* camera);
void DrawChips(const SceneRuntime& rt);
