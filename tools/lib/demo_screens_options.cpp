#include "tools/lib/demo_screens_options.h"

#include <string>

#include "game/game_options.h"
#include "tools/lib/demo_art.h"
#include "tools/lib/demo_builder.h"
#include "tools/lib/demo_canvas.h"
#include "tools/lib/demo_screens.h"

namespace tools {

namespace {

using namespace options;

constexpr uint32_t kLabel = kDemoBrass;
constexpr uint32_t kValue = kDemoCream;
constexpr uint32_t kDim = 0xFF9A8E74;  // hints
constexpr uint32_t kTrack = 0xFF3A2A12;
constexpr uint32_t kPlate = 0xFF141C30;
// Opaque, so the picture stays opaque under its words.
constexpr uint32_t kShadow = 0xFF05070E;

// The cursors show from their top-left, kArrowDrop or kValueDrop below the
// point the game draws them at: the arrow (30 x 30) left of a row's name,
// the diamond (20 x 20) left of a value, the knob (20 x 20) on its track.
// Names start just right of their cursor, level with it.
constexpr float kRowNameX = kRowX + 40;
constexpr float kValueGap = 28;
constexpr float kRowScale = 1.5f;

void Row(Canvas& c, int32_t row, const std::string& name) {
  c.Text(kRowNameX, int32_t(kRowY[row]) + kArrowDrop, name, kRowScale, kLabel, kShadow);
}

// A value name right of where its diamond sits.
void Value(Canvas& c, float cursorX, float cursorY, const std::string& name, float scale = 1.0f) {
  c.Text(cursorX + kValueGap, int32_t(cursorY) + kValueDrop, name, scale, kValue, kShadow);
}

void VolumeTrack(Canvas& c, int32_t line) {
  const int32_t y = int32_t(kVolumeLineY[line]) + kValueDrop;
  const int32_t x0 = int32_t(kKnobX[0]) + 10, x1 = int32_t(kKnobX[kVolumeLevels - 1]) + 10;
  c.Rect(x0 - 2, y + 7, x1 - x0 + 5, 6, kTrack);
  c.Rect(x0, y + 9, x1 - x0 + 1, 2, kDemoBrassDark);
  // A tick under every level, a longer one at both ends and the middle.
  for (int32_t i = 0; i < kVolumeLevels; ++i) {
    const int32_t x = int32_t(kKnobX[i]) + 10;
    const bool major = i == 0 || i == kVolumeLevels / 2 || i == kVolumeLevels - 1;
    c.Rect(x, y + 14, 1, major ? 6 : 3, major ? kLabel : kDemoBrassDark);
  }
  c.Text(float(x1 + 22), y, "MAX", 0.8f, kDim);
}

// The plate a button number is written on: the number's two cells at
// (kNumberX, y) sit in its middle.
void NumberPlate(Canvas& c, int32_t line) {
  const int32_t y = int32_t(kNumberY0 + kNumberStep * float(line));
  const int32_t x = int32_t(kNumberX);
  c.Rect(x - 8, y - 3, 56, 23, kDemoBrassDark);
  c.Rect(x - 6, y - 1, 52, 19, kPlate);
}

}  // namespace

std::vector<uint8_t> MakeOptionsPsd() {
  Canvas c(1280, 720);
  c.Gradient(kDemoNight, kDemoDusk);
  c.Cog(1130, 150, 70, 0xFF2A2A3A);
  c.Cog(1030, 250, 38, 0xFF24263A);
  c.Cog(1180, 600, 52, 0xFF24263A);
  c.TextCentred(30, "OPTIONS", 3.0f, kLabel, kShadow);
  c.Panel(92, 116, 640, 578);

  Row(c, kRowDifficulty, "DIFFICULTY");
  const char* difficulties[kDifficulties] = {"EASY", "NORMAL", "HARD"};
  for (int i = 0; i < kDifficulties; ++i) Value(c, kDifficultyX[i], kDifficultyY, difficulties[i]);

  Row(c, kRowVolumes, "VOLUME");
  const char* volumes[kVolumeLines] = {"MASTER", "EFFECT", "MUSIC"};
  for (int i = 0; i < kVolumeLines; ++i) {
    Value(c, kVolumeLineX, kVolumeLineY[i], volumes[i]);
    VolumeTrack(c, i);
  }

  // The button lines: a name beside its diamond, level with the number's
  // plate on the right (the numbers are drawn by the game).
  Row(c, kRowButtons, "BUTTONS");
  c.Text(kNumberX - 14, int32_t(kRowY[kRowButtons]) + kArrowDrop + 8, "JOYPAD", 0.8f, kDim);
  const char* actions[kPadLines] = {"Z     SHOT", "X     WEAPON", "C     CHANGE",
                                    "S     SPEED", "A     TURN",   "SPACE PAUSE"};
  for (int k = 0; k < kPadLines; ++k) {
    Value(c, kPadLineX, kPadLineY0 + kPadLineStep * float(k), actions[k]);
    NumberPlate(c, k);
  }

  Row(c, kRowReset, "RESET");
  Row(c, kRowPractice, "PRACTICE");
  for (int i = 0; i < kPracticeStages; ++i)
    Value(c, kPracticeX[i], kPracticeY, "STAGE " + std::to_string(i + 1));
  Row(c, kRowExit, "EXIT");

  // How to use it, right of the panel.
  int32_t y = kOptionsHintY;
  for (const char* h : kOptionsHints) {
    c.Text(kOptionsHintX, y, h, 1.0f, h[0] == ' ' ? kDim : kValue);
    y += kOptionsHintStep;
  }
  return CanvasPsd("options", c);
}

void AddOptionsScreen(DemoBuilder& b) {
  b.Flow("I017", b.Picture("options.psd", MakeOptionsPsd(), "options"));
  const std::string sounds = kDemoSoundDir;
  if (b.HasFile(sounds + art::kBgmOptions.file)) b.Flow("I025", b.Sound(art::kBgmOptions.file, kDemoMusicVolume, 0, -1));
  if (b.HasFile(sounds + art::kSeVolume.file)) b.Flow("I026", b.Sound(art::kSeVolume.file, 9890, -1, 1));
}

}  // namespace tools
