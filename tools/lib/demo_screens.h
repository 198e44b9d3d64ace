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
  std::vector<std::string> card;  // what the stage shows in its first seconds
};

// The help card a stage shows in its first seconds: a plate across the
// bottom of the field, above the HUD's panel and below the stage's title.
inline constexpr int32_t kCardLineStep = 30;
inline constexpr int32_t kCardBottom = 652;
inline constexpr float kCardSeconds = 9.0f;  // shown fully, between its fades
// The stage's title and card come once the crossfade from the loading
// picture, which carries the stage's title and hints of its own, is over
// (its alpha goes from 255 down by 8 a frame, truncated after the speed
// factor: 32 frames, 37 when frames come a little faster than 60 a second).
inline constexpr int32_t kStageWordsDelay = 45;

// The cursor images (cursor.psd) sit lower in their document than the
// point the game draws them at, so each shows that much lower: the arrow
// (30 x 30) of the title, the option rows and the two-item menus by
// kArrowDrop; the diamond and the knob (20 x 20) of the option values by
// kValueDrop, which puts a button line's diamond level with its number.
// The pictures put their words where the images show.
inline constexpr int32_t kArrowDrop = 16, kValueDrop = 21;

// The title menu's words, each right of where its cursor shows: the words'
// lengths follow the uneven gaps between the cursors, so that every word
// ends about as far from the next cursor.
inline constexpr const char* kTitleWords[4] = {"START GAME", "OPTION", "HIGH SCORES", "QUIT"};
inline constexpr float kTitleWordScale = 18.0f / 14.0f;  // 18 pixels a letter
inline constexpr float kTitleWordGap = 36;               // from the cursor's left edge
inline constexpr int32_t kTitleKeysY = 654;              // the key lines under the words
// The first key line: the keys the menu answers to.
inline constexpr const char* kTitleMenuKeys = "LEFT / RIGHT choose     Z or SPACE decide     ESC quit";

// The name-entry cursor's light rim.
inline constexpr uint32_t kNameCursorRim = 0xFFFFF4D0;

// 1280 x 720, opaque: drawn behind "NowLoading..." while the stage loads.
std::vector<uint8_t> MakeIntermissionPsd(const DemoStageText& text, int stage);
// Drawn over the captured frame: a dimmed screen and a panel whose two
// items stand right of the menu cursor drawn at (430, 424) and (430, 474).
std::vector<uint8_t> MakePausePsd();
std::vector<uint8_t> MakeContinuePsd();
// Captions for the sprite command: one layer placed where it shows.
std::vector<uint8_t> MakeStageTitlePsd(const DemoStageText& text);
std::vector<uint8_t> MakeStageClearPsd();
std::vector<uint8_t> MakeCaptionPsd(const std::string& layer, const std::string& big, const std::string& small);
// A stage's help card: one layer "card" placed where it shows.
std::vector<uint8_t> MakeHelpCardPsd(const std::vector<std::string>& lines);

}  // namespace tools
