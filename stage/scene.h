// Scenes of the stage data: a camera set-up, the assets to load and a stack
// of layers of placed chips.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math.h"

class Chip;
class DX9_CCamera;
class DX9_CCharaMgr;

class STG_Layer {
 public:
  STG_Layer();
  ~STG_Layer();
  STG_Layer(const STG_Layer&) = delete;
  STG_Layer& operator=(const STG_Layer&) = delete;

  // Deletes every chip and empties Chips.
  void Clear();
  // First null entry, else appended; returns the slot.
  int32_t AddChip(Chip* chip);
  int32_t GetChipCount() const { return static_cast<int32_t>(Chips.size()); }

  DX9_CCharaMgr* CharaMgr;
  std::string Name;
  uint8_t Enabled = 1;
  std::vector<Chip*> Chips;  // owned; null entries are empty slots
};

class STG_Scene {
 public:
  STG_Scene() = default;
  ~STG_Scene();
  STG_Scene(const STG_Scene&) = delete;
  STG_Scene& operator=(const STG_Scene&) = delete;

  int32_t AddLayer(const std::string& name, bool enabled);
  void DeleteLayers();
  // Rotation, position and eye offset into the camera, each followed by a
  // rebuild of its view.
  void ApplyCamera(DX9_CCamera* camera) const;

  std::string Name;
  uint32_t SceneWord = 0;
  std::vector<int32_t> SpriteIds;
  std::vector<int32_t> CharaIds;
  std::vector<int32_t> MotionIds;
  std::vector<STG_Layer*> Layers;  // owned
  uint32_t SceneWord2 = 0;
  plat::Quat CameraRotation{0, 0, 0, 1};
  plat::Vec3 CameraPosition{0, 0, 0};
  plat::Vec3 EyeOffset{0, 0, -30};
};

class STG_SceneList {
 public:
  STG_SceneList() = default;
  ~STG_SceneList();
  STG_SceneList(const STG_SceneList&) = delete;
  STG_SceneList& operator=(const STG_SceneList&) = delete;

  // With reuse the first null slot takes the scene, otherwise it is appended.
  int32_t AddScene(const std::string& name, bool reuse);
  bool DeleteScene(int32_t index);
  void DeleteAll();
  // UsedScenes := the indices of the non-empty slots, ascending.
  void ListUsed();
  // The scene of a slot, or null (empty slot or out of range).
  STG_Scene* GetScene(int32_t index) const;
  int32_t GetSceneCount() const { return static_cast<int32_t>(Scenes.size()); }

  std::vector<STG_Scene*> Scenes;  // owned; null entries are empty slots
  std::vector<int32_t> UsedScenes;
};

STG_SceneList* GetSceneList();
