/*
 * Keeps the scenes in a tree of ownership: the list deletes its scenes, a scene its layers and a
 * layer its chips. Scenes and chips are known by slot number, so a deleted scene leaves a null
 * slot behind instead of shifting its neighbours. Later additions can fill such holes.
 */
#include "stage/scene.h"

#include "graphics/chara_mgr.h"
#include "stage/chip.h"

STG_Layer::STG_Layer() : CharaMgr(GetCharaMgr()) {}

STG_Layer::~STG_Layer() { Clear(); }

void STG_Layer::Clear() {
  if (Chips.empty()) return;
  for (Chip* chip : Chips) DeleteChip(chip);
  Chips.clear();
}

int32_t STG_Layer::AddChip(Chip* chip) {
  // With {A, null, B} a new chip gets slot 1; without the hole it would get the old size.
  for (size_t i = 0; i < Chips.size(); ++i) {
    if (!Chips[i]) {
      Chips[i] = chip;
      return static_cast<int32_t>(i);
    }
  }
  Chips.push_back(chip);
  return static_cast<int32_t>(Chips.size() - 1);
}

STG_Scene::~STG_Scene() { DeleteLayers(); }

int32_t STG_Scene::AddLayer(const std::string& name, bool enabled) {
  auto* layer = new STG_Layer();
  layer->Name = name;
  layer->Enabled = enabled ? 1 : 0;
  Layers.push_back(layer);
  return static_cast<int32_t>(Layers.size() - 1);
}

void STG_Scene::DeleteLayers() {
  for (STG_Layer* layer : Layers) {
    if (!layer) continue;
    layer->Clear();
    delete layer;
  }
  Layers.clear();
}

STG_SceneList::~STG_SceneList() { DeleteAll(); }

int32_t STG_SceneList::AddScene(const std::string& name, bool reuse) {
  auto* scene = new STG_Scene();
  scene->Name = name;
  // Without reuse the new index is the old list size, even when there are holes.
  if (reuse) {
    for (size_t i = 0; i < Scenes.size(); ++i) {
      if (!Scenes[i]) {
        Scenes[i] = scene;
        return static_cast<int32_t>(i);
      }
    }
  }
  Scenes.push_back(scene);
  return static_cast<int32_t>(Scenes.size() - 1);
}

bool STG_SceneList::DeleteScene(int32_t index) {
  if (index < 0 || index >= GetSceneCount() || !Scenes[index]) return false;
  delete Scenes[index];
  // The slot stays, so the indices of the other scenes remain valid.
  Scenes[index] = nullptr;
  return true;
}

void STG_SceneList::DeleteAll() {
  for (int32_t i = 0; i < GetSceneCount(); ++i) DeleteScene(i);
  Scenes.clear();
}

void STG_SceneList::ListUsed() {
  // Adding or deleting a scene does not touch UsedScenes, so run this again after such changes.
  UsedScenes.clear();
  for (int32_t i = 0; i < GetSceneCount(); ++i) {
    if (Scenes[i]) UsedScenes.push_back(i);
  }
}

STG_Scene* STG_SceneList::GetScene(int32_t index) const {
  if (index < 0 || index >= GetSceneCount()) return nullptr;
  return Scenes[index];
}

STG_SceneList* GetSceneList() {
  static STG_SceneList instance;
  return &instance;
}
