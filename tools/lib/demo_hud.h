// The demo's head-up display pictures: the player's panel (speed, shield,
// score, lives, weapons), the boss gauge and the warning banner. The HUD
// classes draw every sprite at its layer's place, so each picture is a
// 1280 x 720 document whose layers sit where they show.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/demo_canvas.h"

namespace tools {

class DemoBuilder;

// The top of the panel's plates along the bottom (speed, shield, weapons).
inline constexpr int32_t kHudBarY = 668;
// The score's plate, at the top centre: the top-left corner is where the
// game writes "NowLoading..." and the frame rate.
inline constexpr int32_t kHudScorePlateX = 532, kHudScorePlateY = 8, kHudScorePlateW = 216, kHudScorePlateH = 34;
// Where the numbers stand: the last digit's top-left corner (a number is
// right-aligned there, 12 pixels a digit).
inline constexpr int32_t kHudScoreX = kHudScorePlateX + kHudScorePlateW - 18, kHudScoreY = 16;
inline constexpr int32_t kHudLivesX = 1246, kHudLivesY = 16;
inline constexpr int32_t kHudDigitPitch = 12;
inline constexpr int32_t kHudDigitW = 12, kHudDigitH = 18;

// One glyph of the number font: 0-9 are the digits, 10 is unused, 11 the
// minus sign; kHudDigitW x height, transparent where not inked.
Canvas HudDigit(int32_t glyph, int32_t height = kHudDigitH);

// The ending's final score: a plate across the picture with the score in
// taller digits (the pitch of every number font is 12).
inline constexpr int32_t kFinalPlateX = 430, kFinalPlateY = 300, kFinalPlateW = 420, kFinalPlateH = 60;
inline constexpr int32_t kFinalDigitH = 28;
inline constexpr int32_t kFinalScoreX = kFinalPlateX + kFinalPlateW - 24,
                         kFinalScoreY = kFinalPlateY + (kFinalPlateH - kFinalDigitH) / 2;

// Sprite ids of the HUD, as the stage's charas want them.
struct DemoHudSprites {
  int32_t speedFrame = -1, speedNormal = -1, speedHigh = -1;
  int32_t shieldFrame = -1;
  int32_t shieldCells[5] = {-1, -1, -1, -1, -1};
  int32_t scoreFont = -1, livesFont = -1;  // first of twelve consecutive ids each
  int32_t weaponFrames[5][2] = {};         // [weapon][0 dim, 1 lit]
  int32_t bossFrame = -1, bossGauge0 = -1, bossGauge1 = -1;
  int32_t warning[3] = {-1, -1, -1};       // banner rows
  int32_t warningSpacing[3] = {400, 400, 400};
};

// Registers the HUD pictures and their sprites.
DemoHudSprites AddDemoHud(DemoBuilder& b);

struct DemoFinalScoreSprites {
  int32_t plate = -1;
  int32_t scoreFont = -1;  // first of twelve consecutive ids
};
// Registers the final score's plate and number font.
DemoFinalScoreSprites AddDemoFinalScore(DemoBuilder& b);

}  // namespace tools
