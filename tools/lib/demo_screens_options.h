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

// The picture as flow entry I017; the options music (I025) and the volume
// test sound (I026) from the demo's art, when the builder holds those files.
void AddOptionsScreen(DemoBuilder& b);

}  // namespace tools
