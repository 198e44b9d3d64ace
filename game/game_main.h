// Placeholder of the game main object; the framework and game-flow work replace it.
#pragma once
#include <cstdint>
#include <vector>

#include "framework/framework.h"

class STG_Scene;

class Game_Main : public Framework {
 public:
  Game_Main() = default;

  // Scene runtime (stage/scene_update.cpp).
  bool SelectScene(int32_t index);
  bool LoadSceneData(STG_Scene* scene);
  bool ReleaseSceneData(STG_Scene* scene);
  bool StartScene(const std::vector<int32_t>* skipList);
  bool UpdateScene();
  void InitSkipLayerLists();
  const std::vector<int32_t>* GetSkipLayerList(int32_t index) const;
  std::vector<std::vector<int32_t>> SkipLayerLists = DefaultSkipLayerLists();
  static std::vector<std::vector<int32_t>> DefaultSkipLayerLists();
};

Game_Main* GetGameMain();
