// The demo's options picture, read back with the game's own Photoshop
// reader: every name sits beside the place its cursor is drawn, no name
// runs under a cursor, the knob tracks run under every knob position and
// each button number lands on a plate of its own.
#include <gtest/gtest.h>

#include <string>

#include "game/game_options.h"
#include "graphics/psd.h"
#include "tools/lib/demo_builder.h"
#include "tools/lib/demo_canvas.h"
#include "tools/lib/demo_data.h"
#include "tools/lib/demo_screens.h"
#include "tools/lib/demo_screens_options.h"

namespace {

using namespace options;

class OptionsPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<uint8_t> psd = tools::MakeOptionsPsd();
    ASSERT_EQ(GetPsdLayerNum(psd.data(), psd.size()), 1);
    layer_ = ReadPsdLayer(psd.data(), psd.size(), 0);
    ASSERT_NE(layer_, nullptr);
  }
  uint32_t At(int32_t x, int32_t y) const { return layer_->pixels[size_t(y) * size_t(layer_->width) + size_t(x)]; }
  // Pixels of colour c in the rectangle.
  int Count(float x, float y, int32_t w, int32_t h, uint32_t c) const {
    int n = 0;
    for (int32_t j = int32_t(y); j < int32_t(y) + h; ++j)
      for (int32_t i = int32_t(x); i < int32_t(x) + w; ++i) n += At(i, j) == c;
    return n;
  }
  std::unique_ptr<PsdLayer> layer_;
};

TEST_F(OptionsPicture, OneOpaqueScreen) {
  EXPECT_STREQ(layer_->name, "options");
  EXPECT_EQ(layer_->width, 1280);
  EXPECT_EQ(layer_->height, 720);
  EXPECT_EQ(layer_->left, 0);
  EXPECT_EQ(layer_->top, 0);
  int transparent = 0;
  for (uint32_t p : layer_->pixels) transparent += (p >> 24) != 0xFF;
  EXPECT_EQ(transparent, 0);
}

// The cursors' images show below the points the game draws them at.
constexpr float kArrow = tools::kArrowDrop, kValue = tools::kValueDrop;

TEST_F(OptionsPicture, NamesBesideTheirCursors) {
  const uint32_t name = tools::kDemoBrass, value = tools::kDemoCream;
  // Rows: the arrow (30 x 30) stays clear, the row's name follows it.
  for (int32_t r = 0; r < kRows; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(Count(kRowX, kRowY[r] + kArrow, 30, 30, name), 0);
    EXPECT_GT(Count(kRowX + 30, kRowY[r] + kArrow, 60, 30, name), 40);
  }
  // Value cursors (20 x 20): clear, with their value's name right of them.
  struct Spot {
    float x, y;
  };
  std::vector<Spot> spots;
  for (float x : kDifficultyX) spots.push_back({x, kDifficultyY + kValue});
  for (float y : kVolumeLineY) spots.push_back({kVolumeLineX, y + kValue});
  for (int k = 0; k < kPadLines; ++k) spots.push_back({kPadLineX, kPadLineY0 + kPadLineStep * float(k) + kValue});
  for (float x : kPracticeX) spots.push_back({x, kPracticeY + kValue});
  for (const Spot& s : spots) {
    SCOPED_TRACE(std::to_string(int(s.x)) + "," + std::to_string(int(s.y)));
    EXPECT_EQ(Count(s.x, s.y, 20, 20, value) + Count(s.x, s.y, 20, 20, name), 0);
    EXPECT_GT(Count(s.x + 20, s.y, 40, 30, value), 20);
  }
}

TEST_F(OptionsPicture, KnobTracksAndNumberPlates) {
  // The track's groove runs through the middle of every knob position.
  for (int32_t k = 0; k < kVolumeLines; ++k)
    for (int32_t i = 0; i < kVolumeLevels; ++i)
      EXPECT_EQ(At(int32_t(kKnobX[i]) + 10, int32_t(kVolumeLineY[k] + kValue) + 9), tools::kDemoBrassDark)
          << k << " " << i;
  // The two cells of a number (20 x 20 each, ink in their rows 1 to 15)
  // fall on one plain plate.
  const uint32_t plate = At(int32_t(kNumberX), int32_t(kNumberY0) + 1);
  EXPECT_NE(plate, At(int32_t(kNumberX) - 20, int32_t(kNumberY0) + 1));
  for (int32_t k = 0; k < kPadLines; ++k)
    EXPECT_EQ(Count(kNumberX, kNumberY0 + kNumberStep * float(k) + 1, 40, 15, plate), 40 * 15) << k;
}

// A button line reads as one line: its diamond, its name and the plate the
// game writes its number on stand level (centres within 3 pixels), and the
// last line stays clear of the reset row under it.
TEST_F(OptionsPicture, ButtonLinesReadAsOneLine) {
  for (int32_t k = 0; k < kPadLines; ++k) {
    SCOPED_TRACE(k);
    const float cursorY = kPadLineY0 + kPadLineStep * float(k);
    const float diamond = cursorY + kValue + 10.0f;
    const float number = kNumberY0 + kNumberStep * float(k) + 8.0f;  // ink in the cells' rows 1 to 15
    int32_t top = -1, bottom = -1;
    // The line's name: cream within half a line of the number's centre.
    for (int32_t y = int32_t(number) - 14; y <= int32_t(number) + 14; ++y)
      if (Count(kPadLineX + 24, float(y), 200, 1, tools::kDemoCream) > 0) {
        if (top < 0) top = y;
        bottom = y;
      }
    ASSERT_GE(top, 0);
    const float name = 0.5f * float(top + bottom);
    EXPECT_NEAR(name, number, 3.0f);
    EXPECT_NEAR(diamond, number, 3.0f);
  }
  // Between the last line's name and the reset row's word, twelve rows of
  // nothing of either.
  const float last = kPadLineY0 + kPadLineStep * float(kPadLines - 1);
  int32_t nameBottom = -1, resetTop = -1;
  for (int32_t y = int32_t(last); y < int32_t(kRowY[kRowReset] + kArrow) + 30; ++y) {
    if (Count(kPadLineX + 24, float(y), 200, 1, tools::kDemoCream) > 0 && resetTop < 0) nameBottom = y;
    if (Count(kRowX + 36, float(y), 120, 1, tools::kDemoBrass) > 0 && resetTop < 0) resetTop = y;
  }
  ASSERT_GE(nameBottom, 0);
  ASSERT_GE(resetTop, 0);
  EXPECT_GE(resetTop - nameBottom, 12);
}

TEST(OptionsScreen, TheDemoNamesItsPicture) {
  tools::DemoBuilder b;
  std::string error;
  ASSERT_TRUE(tools::BuildDemo(&b, {}, nullptr, &error)) << error;
  const int32_t sprite = b.FlowInt("I017");
  EXPECT_GE(sprite, 0);
  EXPECT_EQ(b.Sprite("options.psd", "options"), sprite);
}

}  // namespace
