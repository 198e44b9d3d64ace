#include <cmath>
#include <cstring>

#include "command_fixture.h"

namespace {

using MoveCommandTest = CommandFixture;

float RowLength(const plat::Matrix& m, int r) {
  return std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2]);
}

TEST_F(MoveCommandTest, MoveAddsItsAmountScaledBySpeedInWorldAxesFromTheSecondFrame) {
  struct Case {
    const char* x;
    const char* y;
    const char* z;
    float speed;
    bool turned;  // placed rotated 90 degrees about Z: the amounts stay in world axes
    plat::Vec3 perFrame;
  };
  const Case cases[] = {
      {"0.5", "0", "0", 1.0f, false, {0.5f, 0, 0}},
      {"0.5", "0", "0", 2.0f, false, {1.0f, 0, 0}},  // 30 frames per second
      {"0", "-0.25", "2", 1.0f, true, {0, -0.25f, 2.0f}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.x + std::string(" ") + k.y + " " + k.z);
    ClearScene();
    timer.m_SpeedFactor = k.speed;
    const int32_t c = MakeChara(kMove, {{"F000", k.x}, {"F001", k.y}, {"F002", k.z}});
    plat::Matrix start = At(1, 2, 3);
    if (k.turned) {
      plat::Matrix r;
      plat::MatrixRotationZ(&r, 1.5707964f);
      plat::MatrixMultiply(&start, &r, &start);
    }
    Chip* chip = Place(c, start);
    Start();
    Step();
    EXPECT_EQ(chip->State, 1);
    EXPECT_EQ(chip->Pos().x, 1.0f);  // the first frame does not move
    for (int n = 1; n <= 3; ++n) {
      Step();
      EXPECT_FLOAT_EQ(chip->X(), 1.0f + k.perFrame.x * n);
      EXPECT_FLOAT_EQ(chip->Y(), 2.0f + k.perFrame.y * n);
      EXPECT_FLOAT_EQ(chip->Z(), 3.0f + k.perFrame.z * n);
    }
    EXPECT_TRUE(chip->Alive);
  }
}

TEST_F(MoveCommandTest, MoveAndRotatePlayTheirMotionEndlesslyThroughTheAfterAction) {
  const int32_t m = AddMotion(3);
  for (int32_t cls : {kMove, kRotate}) {
    SCOPED_TRACE(cls);
    const int32_t c = MakeChara(cls, {{"I011", std::to_string(m)}});
    const int32_t none = MakeChara(cls);  // I011 -1: no motion
    Chip* chip = Place(c);
    Chip* still = Place(none);
    Start();
    std::vector<float> frames;
    for (int i = 0; i < 6; ++i) {
      Step();
      frames.push_back(chip->MotionFrame);
      EXPECT_EQ(still->Motion, nullptr);
      EXPECT_EQ(still->MotionFrame, 0.0f);
    }
    // The after-action of the first frame already steps the new request.
    EXPECT_EQ(frames, (std::vector<float>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(chip->MotionRequest, m);
    EXPECT_EQ(chip->MotionLoops, -1);
    ClearScene();
  }
}

TEST_F(MoveCommandTest, RotateTurnsAboutTheChipsOwnAxesKeepingPositionAndScale) {
  struct Case {
    Params angles;
    float speed;
    int turningFrames;
    plat::Vec3 row0;  // the first row (the chip's -front) over scale 2
  };
  const Case cases[] = {
      // Yaw 90 twice: facing the opposite way.
      {{{"F000", "90"}}, 1.0f, 2, {-1, 0, 0}},
      // Roll 45 at speed 2 is 90 per frame: -X now points toward -Y.
      {{{"F002", "45"}}, 2.0f, 1, {0, 1, 0}},
      // Pitch turns about X, leaving X alone.
      {{{"F001", "30"}}, 1.0f, 3, {1, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.turningFrames);
    ClearScene();
    timer.m_SpeedFactor = k.speed;
    const int32_t c = MakeChara(kRotate, k.angles);
    plat::Matrix start;
    plat::MatrixScaling(&start, 2, 2, 2);
    start.m[3][0] = 5;
    start.m[3][1] = -1;
    Chip* chip = Place(c, start);
    Start();
    Step();
    EXPECT_EQ(chip->World.m[0][0], 2.0f);  // no turn in the first frame
    for (int i = 0; i < k.turningFrames; ++i) Step();
    EXPECT_NEAR(chip->World.m[0][0], 2 * k.row0.x, 1e-5f);
    EXPECT_NEAR(chip->World.m[0][1], 2 * k.row0.y, 1e-5f);
    EXPECT_NEAR(chip->World.m[0][2], 2 * k.row0.z, 1e-5f);
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(RowLength(chip->World, r), 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(chip->X(), 5.0f);
    EXPECT_FLOAT_EQ(chip->Y(), -1.0f);
  }
  // Pitch 30 three times is 90 about X: the second row now lies along Z.
  EXPECT_NEAR(std::fabs(scene->Layers[0]->Chips[0]->World.m[1][2]), 2.0f, 1e-5f);
}

TEST_F(MoveCommandTest, ScrollSetsTheVelocityAndDiesTheLaterCommandInViewWins) {
  const int32_t first = MakeChara(kScroll, {{"F000", "0.5"}, {"F001", "1"}});
  const int32_t second = MakeChara(kScroll, {{"F000", "-2"}, {"F002", "0.25"}});
  const int32_t stop = MakeChara(kScroll);
  Chip* a = Place(first);
  Chip* b = Place(second);
  Start();
  record.ScrollVelocity = {9, 9, 9};
  Step();
  EXPECT_FALSE(a->Alive);
  EXPECT_FALSE(b->Alive);
  EXPECT_EQ(record.ScrollVelocity.x, -2.0f);
  EXPECT_EQ(record.ScrollVelocity.y, 0.0f);
  EXPECT_EQ(record.ScrollVelocity.z, 0.25f);
  EXPECT_EQ(camera.m_Pos.x, 9.0f);  // this frame's scroll came before the actions
  timer.m_SpeedFactor = 2.0f;
  Step();
  EXPECT_FLOAT_EQ(camera.m_Pos.x, 9.0f - 4.0f);
  EXPECT_EQ(record.ActChipList.size(), 0u);

  // All three values 0 stop the scroll.
  ClearScene();
  Place(stop);
  Start();
  record.ScrollVelocity = {1, 0, 0};
  Step();
  EXPECT_EQ(record.ScrollVelocity.x, 0.0f);
  const float x = camera.m_Pos.x;
  Step();
  EXPECT_EQ(camera.m_Pos.x, x);
}

TEST_F(MoveCommandTest, DoNothingChipNeverChangesOrDies) {
  const int32_t c = MakeChara(kNon);
  Chip* chip = Place(c, At(1, 1));
  Start();
  const plat::Matrix before = chip->World;
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_TRUE(chip->Alive);
  EXPECT_EQ(chip->State, 0);
  EXPECT_EQ(std::memcmp(&before, &chip->World, sizeof before), 0);
}

// Every class refuses a chip whose chara slot holds no chara, touching nothing.
TEST_F(MoveCommandTest, EveryActionReturnsFalseForAChipWithoutChara) {
  const int32_t all[] = {kMove,       kRotate,      kScroll,        kCreate00,  kCreate01,
                         kCreate02,   kMotionTest,  kMotionEffect,  kSpriteDraw, kSoundPlay,
                         kSoundStop,  kSceneEnd,    kEffect00,      kEffectChase};
  for (int32_t cls : all) {
    SCOPED_TRACE(cls);
    const int32_t c = MakeChara(cls);
    std::unique_ptr<Chip> chip(Chip::Create(&mgr, c, At(0, 0)));
    mgr.DeleteChara(c);
    ASSERT_EQ(chip->GetChara(), nullptr);
    for (int s : {0, 1}) {
      chip->State = s;
      EXPECT_FALSE(Class(cls)->Action(chip.get()));
      EXPECT_EQ(chip->State, s);
      EXPECT_TRUE(chip->Alive);
      EXPECT_FALSE(chip->SceneEndRequest);
    }
    EXPECT_EQ(Created(), 0);
    EXPECT_EQ(sprites.m_Req.Count(), 0);
  }
}

}  // namespace
