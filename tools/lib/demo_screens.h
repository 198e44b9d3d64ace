// The demo's own screen pictures: the stage loading pictures, the pause and
// continue menus, and the captions the stages show (stage title, clear).
// The ending, name entry, ranking, game over and options pictures are in
// demo_screens_ending.* and demo_screens_options.*.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct DemoStageText {
  std::string title;     // "STAGE 1"
  std::string name;      // "DUSK OVER BRASSHAVEN"
  std::vector<std::string> hints;
};

// 1280 x 720, opaque: drawn behind "NowLoading..." while the stage loads.
std::vector<uint8_t> MakeIntermissionPsd(const DemoStageText& text, int stage);
// Drawn over the captured frame: a dimmed screen and a panel whose two
// items stand right of the menu cursor at (430, 424) and (430, 474).
std::vector<uint8_t> MakePausePsd();
std::vector<uint8_t> MakeContinuePsd();
// Captions for the sprite command: one layer placed where it shows.
std::vector<uint8_t> MakeStageTitlePsd(const DemoStageText& text);
std::vector<uint8_t> MakeStageClearPsd();
std::vector<uint8_t> MakeCaptionPsd(const std::string& layer, const std::string& big, const std::string& small);

}  // namespace tools
