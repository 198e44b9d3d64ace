// The game's texts in the debug font: the "NowLoading..." blink, the debug
// overlay, the ranking rows and the name-entry screen, plus their helpers.
#pragma once
#include <cstdint>
#include <string>

#include "game/play_record.h"

// The debug word's value that turns the debug mode on.
inline constexpr int32_t kDebugWordOn = PlayRecord::kDebugWordOn;

// Shown one second, then a fade out and in of 8 alpha per frame at 60 fps.
struct TextBlinker {
  int32_t Phase = 0;  // 0 shown, 1 fading out, 2 fading in
  int32_t Alpha = 255;
  uint32_t Mark = 0;
  bool Started = false;
  // One step; speed is the frame timer's factor, now in ms.
  void Step(float speed, uint32_t now);
};

// Every "%" doubled, since the font formats queued text once more. False
// for an empty text.
bool EscapePercent(std::string* text);
// The character of a name-entry grid cell (column 0..15, row 0..10).
uint8_t GetNameEntryChar(int32_t column, int32_t row);
// "1".."6" for stages 1 to 6, "E" for 7, "-" otherwise.
const char* StageText(int32_t stage);
// A ranking row's name as shown: "--------" when empty, percents doubled.
std::string RankNameText(const std::string& name);
