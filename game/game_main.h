// The game main object: owner of the game flow, driven once per frame by
// RunFrame. Derives from the hub, so it reaches every manager.
#pragma once
#include <cstdint>
#include <vector>

#include "framework/framework.h"
#include "platform/math.h"

namespace gpu {
struct PresentParams;
}
class Wnd_Main;
class ActRegistry;
class SettingTable;
class STG_Scene;
class DX9_CChara;

constexpr int32_t kStateQuit = 61;

// Where the title menu's cursor is drawn for each item (pixels of the 1280 x
// 720 picture); the title picture places its words to match.
inline constexpr int32_t kTitleItems = 4;
inline constexpr float kTitleCursorX[kTitleItems] = {217, 478, 662, 940};
inline constexpr float kTitleCursorY = 592;

// The options menu cursors, cleared by the game-data load.
struct OptionCursors {
  int32_t Row = 0;
  plat::Vec3 RowPos;
  int32_t Difficulty = 0;
  plat::Vec3 DifficultyPos;
  int32_t VolumeRow = 0;
  int32_t VolumeIndex[3] = {};
  plat::Vec3 VolumeRowPos;
  plat::Vec3 KnobPos[3];
  int32_t PadRow = 0;
  plat::Vec3 PadRowPos;
  int32_t PracticeStage = 0;
  plat::Vec3 PracticeStagePos;

  // Brings every value into its range and sets every position; false when
  // the volume line, the button line or the stage choice was corrected.
  bool Layout();
};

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

  // Game data (game/game_data.cpp): the stage file, the flow table, the
  // sprites the flow needs. False after its message box.
  // *stopped: a termination request ended the load early (no message).
  bool LoadGameData(bool* stopped = nullptr);
  void ClearScreen();
  bool SyncOptionCursors();
  // Entry n of the game-flow table (integer parameters of InfoChara); -1
  // when there is no such entry.
  int32_t FlowInt(int32_t n) const;

  // Title menu (game/game_flow.cpp).
  bool LayoutTitleCursor();
  // Game play (game/game_play.cpp): new game, stages, pause, continue.
  static bool IsPlayState(int32_t state);
  int32_t UpdatePlayState();
  // Ending and name entry (game/game_ending.cpp).
  static bool IsEndingState(int32_t state);
  int32_t UpdateEndingState();

  // Options menu (game/game_options.cpp): states 13 to 22.
  static bool IsOptionState(int32_t state);
  int32_t UpdateOptionState();
  // Edited row: options::Edited; hidden cursor: options::Cursor.
  void DrawOptionMenu(int32_t editedRow, int32_t hiddenCursor);
  // False for an action outside 0..5 or a mask that is not one button of 1..10.
  bool AssignPadButton(int32_t action, uint32_t mask);
  // Kind 1 master, 2 effects, 3 music; false for an index outside the levels.
  bool SetIndexVolume(int32_t index, int32_t kind);

  // On-screen texts (game/game_texts.cpp).
  bool DrawNowLoading();
  void DrawRanking(int32_t sprite);
  // Returns the grid cursor's position through *cursorPos (may be null).
  void DrawNameEntry(int32_t row, int32_t caret, bool hide, int32_t column, int32_t gridRow,
                     plat::Vec3* cursorPos);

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
  // Process exit status once the flow ends: 1 when the game data could not load.
  int32_t ExitStatus = 0;
  int32_t NextState = 0;
  ActRegistry* Registry = nullptr;
  SettingTable* Settings = nullptr;
  uint32_t TimeMark = 0;
  uint8_t TextOnTop = 1;  // 1: debug text after the front sprites
  int32_t SceneId = -1;
  DX9_CChara* InfoChara = nullptr;
  int32_t FadeSprite = -1;
  int32_t CrossFadeSprite = -1;
  uint8_t DebugOverlay = 0;
  int32_t FadeHandle = -1;
  int32_t SoundFadeHandle = -1;  // -1: no sound fade of ours to abort
  int32_t LogoSprite = -1;
  int32_t TitleItem = 0;
  plat::Vec3 TitleCursorPos;
  OptionCursors Options;
  int32_t OptionSprite = -1;
  int32_t CursorSprite[4] = {-1, -1, -1, -1};
  uint8_t Practice = 0;
  int32_t HiddenCursor = -1;
  int32_t RankingSprite = -1;
  int32_t IntermissionSprite = -1;
  int32_t PauseSprite = -1;
  int32_t PauseItem = 0;
  int32_t CaptureSprite = -1;
  int32_t ContinueItem = 0;
  int32_t NewRank = 0;
  int32_t GridColumn = 0;
  int32_t GridRow = 0;
  int32_t NamePos = 0;
};

Game_Main* GetGameMain();
