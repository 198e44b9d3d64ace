// A small game whose stages clear by themselves: every stage is one scene
// that ends after a moment, the ending scenes show their picture and end
// too, and the name-entry, game-over and ranking screens have pictures.
// Tests play a whole game with it, up to the name entry, in seconds.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace bwtest {

struct EndingStageIds {
  static constexpr int32_t kStageScene = 0;
  static constexpr int32_t kEndingScene = 1;
  static constexpr int32_t kAltEndingScene = 2;
  static constexpr int32_t kTitleScene = 3;
  // Sprites.
  static constexpr int32_t kNameEntry = 0;
  static constexpr int32_t kGridCursor = 1;
  static constexpr int32_t kGameOver = 2;
  static constexpr int32_t kEnding = 3;
  static constexpr int32_t kAltEnding = 4;
  static constexpr int32_t kRanking = 5;
  static constexpr int32_t kMenuCursor = 6;
};

// The stage file; stageMs and endingMs are how long a stage and an ending
// run before their scene ends.
std::vector<uint8_t> MakeEndingStage(int32_t stageMs, int32_t endingMs);
// root/ArcFiles/STGData: the start-up files, the debug font (the real
// glyph sheet when realFont, else the plain one of WriteStartupFiles), the
// stage file and its pictures. False when a file cannot be written.
bool WriteEndingFolder(const std::string& root, int32_t stageMs, int32_t endingMs, bool realFont);

}  // namespace bwtest
