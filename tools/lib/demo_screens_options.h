// The demo's options screen: the picture behind the options menu, laid out
// where the menu puts its cursors, knobs and button numbers.
#pragma once
#include <cstdint>
#include <vector>

namespace tools {

class DemoBuilder;

// 1280 x 720, one opaque layer "options": the six rows, the difficulty
// names, the three volume tracks, the six button lines with a plate for
// each number, the practice stages and the exit.
std::vector<uint8_t> MakeOptionsPsd();

// How to use the menu, right of its panel: a key or a row's name, then
// indented what it does; one line every kOptionsHintStep from
// (kOptionsHintX, kOptionsHintY).
inline constexpr const char* kOptionsHints[] = {
    "UP / DOWN",     "  choose a line",
    "LEFT / RIGHT",  "  change it",
    "Z or SPACE",    "  decide",
    "EXIT",          "  leaves the menu",
    "JOYPAD BUTTON", "  hold it on a",   "  button line"};
inline constexpr float kOptionsHintX = 780;
inline constexpr int32_t kOptionsHintY = 356, kOptionsHintStep = 26;

// The picture as flow entry I017; the options music (I025) and the volume
// test sound (I026) from the demo's art, when the builder holds those files.
void AddOptionsScreen(DemoBuilder& b);

}  // namespace tools
