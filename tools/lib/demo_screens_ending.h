// The demo's pictures for the end of a game: the two ending cards, the
// name-entry screen with its character grid, the game-over screen and the
// ranking's backdrop. The screens are laid out around what the game draws
// on them: the ranking rows and the grid cursor stand where the game's
// texts put them, and every grid cell shows the character it enters.
#pragma once
#include <cstdint>
#include <vector>

namespace tools {

class DemoBuilder;

// Ending cards, drawn over the ending scene by its sprite command: 1280 x
// 720 documents of one layer cropped to its words ("ending" when the rival
// escaped, "ending_alt" when it was brought down), "THE END" from
// kEndingWordsTop, all above the final score's plate.
inline constexpr int32_t kEndingWordsTop = 90;
std::vector<uint8_t> MakeEndingPsd();
std::vector<uint8_t> MakeAltEndingPsd();
// Opaque 1280 x 720 screens of one layer each: "name_entry", "game_over",
// "ranking".
std::vector<uint8_t> MakeNameEntryPsd();
std::vector<uint8_t> MakeGameOverPsd();
std::vector<uint8_t> MakeRankingPsd();

// The keys that leave the ranking, written on the prompt's plate right of
// the game's "PUSH ANY BUTTON", level with it: which buttons are meant.
inline constexpr const char* kRankingKeys = "(Z, X, C, S, A or SPACE)";
inline constexpr float kRankingKeysX = 96 + 21 * 20;  // a cell after the prompt's last
inline constexpr int32_t kRankingKeysY = 644;

// Top-left of a name-entry grid cell, where the game puts its 32 x 32 grid
// cursor (column 0..15, row 0..10).
float NameEntryCellX(int32_t column);
float NameEntryCellY(int32_t row);

// The name-entry, game-over and ranking pictures with their game-flow
// entries (I029, I014, I018).
void AddEndingScreens(DemoBuilder& b);

}  // namespace tools
