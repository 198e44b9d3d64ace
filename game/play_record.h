// The record of the game in progress: the chip lists of the running scene,
// the frame's scroll and field, the player's score and equipment, the stage
// and difficulty, and the ten-row high-score table.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math.h"
#include "stage/draw_chip_index.h"

class Chip;
class DX9_CCamera;
class DS8_CSoundMgr;
class InputMgr;
class STG_Scene;

struct ScoreEntry {
  std::string Name;
  int32_t Score = 0;
  int32_t Stage = 0;
  int32_t Extra = 0;
};

// left, top, right, bottom in world units, Y up (top > bottom).
struct FieldRect {
  float left = 0, top = 0, right = 0, bottom = 0;
};

class PlayRecord {
 public:
  static constexpr int kRankRows = 10;
  static constexpr int kLevels = 3;

  PlayRecord();
  ~PlayRecord();
  PlayRecord(const PlayRecord&) = delete;
  PlayRecord& operator=(const PlayRecord&) = delete;

  // Game-data load: empties DrawChipList, stops the scroll, clears the score.
  void ResetForLoad();
  // Deletes every play chip and empties ActChipList.
  void DeleteActChips();

  // First row whose score is <= score; -1 below all ten rows.
  int32_t FindRank(int32_t score) const;
  // Moves rows i..8 down one place; false outside 0..9.
  bool InsertRank(int32_t row);

  // Field rectangles from the camera's view rectangle; false without camera.
  bool CalcFieldRects();
  bool IsOnScreen(float x, float y, float r) const;
  bool IsInOuterField(float x, float y, float r) const;

  // Difficulty as an index into the factors: clamped to 0..2.
  int32_t LevelIndex() const;
  float ShotSpeedFactor() const { return LevelFactor[LevelIndex()]; }
  float BossLifeFactor() const { return LevelFactor[kLevels + LevelIndex()]; }
  // Score and extend counter of a kill; saturates instead of overflowing.
  void AddKillScore(int32_t points);

  InputMgr* Input;
  DS8_CSoundMgr* Sound;
  uint32_t ChipSerial = 0;
  STG_Scene* CurScene = nullptr;
  std::vector<Chip*> DrawChipList;  // borrowed
  // DrawChipList by chara slot while the chips act (stage/draw_chip_index.h).
  DrawChipIndex DrawIndex;
  std::vector<Chip*> GameChipList;  // borrowed
  std::vector<Chip*> ActChipList;   // owned
  plat::Vec3 ScrollVelocity;
  plat::Vec3 ScrollStep;
  DX9_CCamera* Camera = nullptr;
  FieldRect InnerField;
  FieldRect OuterField;
  uint8_t GameOver = 0;
  int32_t Stage = 1;
  int32_t Difficulty = 1;
  int32_t Score = 0;
  int32_t ExtendCount = 0;
  int32_t Lives = 2;
  int32_t SpeedMode = 0;
  int32_t Shield = 0;
  int32_t Weapon = 0;
  uint8_t AltEnding = 0;
  int32_t ScreenSize = 0;
  int32_t SimpleBg = 0;
  int32_t DebugWord = 0;  // kDebugWordOn: the debug mode
  // The debug word's value that turns the debug mode on (full debug
  // overlay, a player ship that takes no hits).
  static constexpr int32_t kDebugWordOn = 0x5A;
  ScoreEntry Ranking[kRankRows];
  float LevelFactor[2 * kLevels] = {1, 1, 1, 1, 1, 1};
};

PlayRecord* GetPlayRecord();

// a + b, held at the i32 limits.
int32_t SaturatingAdd(int32_t a, int32_t b);
int32_t SaturatingSub(int32_t a, int32_t b);
