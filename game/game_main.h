// The game main object: owner of the game flow, driven once per frame by
// RunFrame. Derives from the hub, so it reaches every manager.
#pragma once
#include <cstdint>
#include <vector>

#include "framework/framework.h"

namespace gpu {
struct PresentParams;
}
class Wnd_Main;
class ActRegistry;
class SettingTable;
class STG_Scene;

constexpr int32_t kStateQuit = 61;

class Game_Main : public Framework {
 public:
  Game_Main();

  // Framework::Init, the actor classes, the 2D scale, the hidden cursor.
  bool InitSystem(gpu::PresentParams* pp);
  // One frame; false when the program is to end (window gone, state 61).
  bool RunFrame();
  // One step of the state machine; returns the next state.
  int32_t UpdateState();
  // Queues the debug overlay (while DebugOverlay is set).
  void DrawDebugInfo();

  // Save data (settings and scores, game/save_glue.cpp): the loads are false
  // when the file cannot be used, the saves when it cannot be written.
  bool LoadSetting();
  void ApplyDefaultSetting();
  void ResetSetting();  // difficulty, pad masks and volumes only
  bool SaveSetting();
  bool LoadScore();
  void ApplyDefaultScore();
  bool SaveScore();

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

  Wnd_Main* WndMain = nullptr;
  int32_t State = 0;
  int32_t NextState = 0;
  ActRegistry* Registry = nullptr;
  SettingTable* Settings = nullptr;
  uint32_t TimeMark = 0;
  uint8_t TextOnTop = 1;  // 1: debug text after the front sprites
  int32_t SceneId = -1;
  uint8_t DebugOverlay = 0;
};

Game_Main* GetGameMain();
