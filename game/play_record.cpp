/*
 * Does the score arithmetic, ranking order and field tests for the one shared record.
 * CalcFieldRects turns the camera's view into two rectangles, and IsOnScreen and IsInOuterField
 * test against those stored copies, so it must run again when the view changes. A new high score
 * takes FindRank, then InsertRank, then a write into the row by the caller.
 */
#include "game/play_record.h"

#include <algorithm>
#include <limits>

#include "framework/input.h"
#include "graphics/camera.h"
#include "sound/sound_mgr.h"
#include "stage/chip.h"

int32_t SaturatingAdd(int32_t a, int32_t b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int32_t SaturatingSub(int32_t a, int32_t b) {
  const int64_t diff = static_cast<int64_t>(a) - b;
  return static_cast<int32_t>(std::clamp<int64_t>(diff, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
}

PlayRecord::PlayRecord() : Input(GetInputMgr()), Sound(GetSoundMgr()) {}

PlayRecord::~PlayRecord() { DeleteActChips(); }

void PlayRecord::ResetForLoad() {
  DrawChipList.clear();
  // The load deletes the scenes whose placed chips this list borrows.
  GameChipList.clear();
  ScrollVelocity = {};
  Score = 0;
  ExtendCount = 0;
}

void PlayRecord::DeleteActChips() {
  for (Chip* chip : ActChipList) DeleteChip(chip);
  ActChipList.clear();
}

int32_t PlayRecord::FindRank(int32_t score) const {
  for (int32_t i = 0; i < kRankRows; ++i) {
    // Needs the rows in descending order; a tie takes the earlier row, above the older equal
    // score.
    if (score >= Ranking[i].Score) return i;
  }
  return -1;
}

bool PlayRecord::InsertRank(int32_t row) {
  if (row < 0 || row >= kRankRows) return false;
  // Goes from the bottom up so no row is overwritten before it is copied; the last row drops out,
  // and row itself keeps its old entry.
  for (int32_t i = kRankRows - 1; i > row; --i) Ranking[i] = Ranking[i - 1];
  return true;
}

bool PlayRecord::CalcFieldRects() {
  if (!Camera) return false;
  CamRect v;
  Camera->GetViewRect(&v);
  const float w = v.right - v.left;
  const float h = v.top - v.bottom;
  const float in = 0.001f, out = 0.2f;
  // For a view 100 wide from 0, InnerField spans 0.1 to 99.9 and OuterField -20 to 120.
  InnerField = {v.left + in * w, v.top - in * h, v.right - in * w, v.bottom + in * h};
  OuterField = {v.left - out * w, v.top + out * h, v.right + out * w, v.bottom - out * h};
  return true;
}

namespace {
bool Touches(const FieldRect& f, float x, float y, float q) {
  // Tests the square of half-side q around the point, not a circle; touching an edge counts.
  return x + q >= f.left && x - q <= f.right && y + q >= f.bottom && y - q <= f.top;
}
}  // namespace

bool PlayRecord::IsOnScreen(float x, float y, float r) const { return Touches(InnerField, x, y, r); }

bool PlayRecord::IsInOuterField(float x, float y, float r) const {
  return Touches(OuterField, x, y, r);
}

int32_t PlayRecord::LevelIndex() const { return std::clamp(Difficulty, 0, kLevels - 1); }

void PlayRecord::AddKillScore(int32_t points) {
  Score = SaturatingAdd(Score, points);
  ExtendCount = SaturatingAdd(ExtendCount, points);
}

PlayRecord* GetPlayRecord() {
  static PlayRecord instance;
  return &instance;
}
