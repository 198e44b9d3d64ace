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

TEST_F(OptionsPicture, NamesBesideTheirCursors) {
  const uint32_t name = tools::kDemoBrass, value = tools::kDemoCream;
  // Rows: the arrow (30 x 30) stays clear, the row's name follows it.
  for (int32_t r = 0; r < kRows; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(Count(kRowX, kRowY[r], 30, 30, name), 0);
    EXPECT_GT(Count(kRowX + 30, kRowY[r], 60, 30, name), 40);
  }
  // Value cursors (20 x 20): clear, with their value's name right of them.
  struct Spot {
    float x, y;
  };
  std::vector<Spot> spots;
  for (float x : kDifficultyX) spots.push_back({x, kDifficultyY});
  for (float y : kVolumeLineY) spots.push_back({kVolumeLineX, y});
  for (int k = 0; k < kPadLines; ++k) spots.push_back({kPadLineX, kPadLineY0 + kPadLineStep * float(k)});
  for (float x : kPracticeX) spots.push_back({x, kPracticeY});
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
      EXPECT_EQ(At(int32_t(kKnobX[i]) + 10, int32_t(kVolumeLineY[k]) + 9), tools::kDemoBrassDark) << k << " " << i;
  // The two cells of a number (20 x 20 each, ink in their rows 1 to 15)
  // fall on one plain plate.
  const uint32_t plate = At(int32_t(kNumberX), int32_t(kNumberY0) + 1);
  EXPECT_NE(plate, At(int32_t(kNumberX) - 20, int32_t(kNumberY0) + 1));
  for (int32_t k = 0; k < kPadLines; ++k)
    EXPECT_EQ(Count(kNumberX, kNumberY0 + kNumberStep * float(k) + 1, 40, 15, plate), 40 * 15) << k;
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
