#include "command_fixture.h"

namespace {

using MotionCommandTest = CommandFixture;

TEST_F(MotionCommandTest, PlaysTheirCountAndTheEffectRemovesItsChipAfterwards) {
  struct Case {
    int32_t cls;
    Params params;          // I000 is set to a loaded motion of 10 frames
    std::vector<float> f;   // the motion frame after each of the first 13 frames
    int diesIn;             // 0: still alive after 40 frames
    float finalFrame;
  };
  const std::vector<float> once{0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9};
  const std::vector<float> again{0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1};
  const Case cases[] = {
      {kMotionEffect, {}, once, 13, 9},
      {kMotionEffect, {{"I002", "0"}}, once, 13, 9},  // I002 changes nothing
      {kMotionEffect, {{"I001", "0"}}, {0, 0}, 2, 0},  // ends without advancing
      {kMotionEffect, {{"I001", "-1"}}, again, 0, 8},  // frame 40 is step 39 from -1
      {kMotionTest, {}, again, 0, 8},                   // default -1: endless
      {kMotionTest, {{"I001", "2"}}, again, 0, 9},      // twice, then holds the last frame
      {kMotionTest, {{"I001", "1"}}, once, 0, 9},
  };
  const int32_t m = AddMotion(10);
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.cls) + " " + (k.params.empty() ? "" : k.params.begin()->second));
    ClearScene();
    frame = 0;
    Params p = k.params;
    p["I000"] = std::to_string(m);
    Chip* chip = Place(MakeChara(k.cls, p));
    Start();
    std::vector<float> seen;
    int died = 0;
    for (int i = 0; i < 40; ++i) {
      Step();
      if (seen.size() < k.f.size() && !died) seen.push_back(chip->MotionFrame);
      if (!died && !chip->Alive) died = frame;
    }
    EXPECT_EQ(seen, k.f);
    EXPECT_EQ(died, k.diesIn);
    EXPECT_EQ(chip->MotionFrame, k.finalFrame);
    EXPECT_EQ(chip->MotionRequest, m);
  }
}

TEST_F(MotionCommandTest, EffectWaitsForItsFramesAndNeverEndsWithoutAMotion) {
  const int32_t loading = AddMotion(-1);
  Chip* waits = Place(MakeChara(kMotionEffect, {{"I000", std::to_string(loading)}}));
  Chip* none = Place(MakeChara(kMotionEffect));  // I000 -1
  Start();
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_TRUE(waits->Alive);
  EXPECT_EQ(waits->MotionFrame, 0.0f);
  mgr.GetMotion(loading)->Frames = std::make_unique<MotionFrameList>(3);
  std::vector<float> seen;
  for (int i = 0; i < 4; ++i) {
    Step();
    seen.push_back(waits->MotionFrame);
  }
  EXPECT_EQ(seen, (std::vector<float>{0, 1, 2, 2}));  // started from -1 as a fresh request
  EXPECT_TRUE(waits->Alive);
  Step();
  EXPECT_FALSE(waits->Alive);
  for (int i = 0; i < 30; ++i) Step();
  EXPECT_TRUE(none->Alive);
}

}  // namespace
