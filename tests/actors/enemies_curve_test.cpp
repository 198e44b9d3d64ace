#include <cmath>
#include <string>
#include <vector>

#include "enemy_fixture.h"

namespace {

using EnemyCurveTest = EnemyFixture;

TEST_F(EnemyCurveTest, SnakeWeavesAroundItsFirstLineAndFacesWhereItWent) {
  for (bool faces : {false, true}) {
    SCOPED_TRACE(faces);
    ClearScene();
    frame = 0;
    Chip* enemy = Place(MakeEnemy(kZako02, {}, faces), 12.0f, 2.0f);
    Start();
    Step();  // set-up: nothing moves, no facing
    EXPECT_EQ(enemy->X(), 12.0f);
    EXPECT_EQ(enemy->World.m[0][0], 1.0f);
    float minY = 99, maxY = -99;
    for (int k = 0; k < 160; ++k) {
      const float px = enemy->X(), py = enemy->Y();
      Step();
      // The wave frame k sets y from the phase k (the first stays on the line).
      EXPECT_NEAR(enemy->Y(), 2.0f + 5.0f * std::sin(0.04f * float(k)), 1e-4) << k;
      EXPECT_NEAR(px - enemy->X(), 0.1f, 1e-5);
      minY = std::min(minY, enemy->Y());
      maxY = std::max(maxY, enemy->Y());
      if (faces && k > 0) {
        // The model's front (-X) points along this frame's move.
        const float dx = enemy->X() - px, dy = enemy->Y() - py, len = std::hypot(dx, dy);
        EXPECT_NEAR(-enemy->World.m[0][0], dx / len, 1e-4);
        EXPECT_NEAR(-enemy->World.m[0][1], dy / len, 1e-4);
      }
    }
    EXPECT_NEAR(maxY, 7.0f, 1e-2);
    EXPECT_NEAR(minY, -3.0f, 1e-2);
  }
}

TEST_F(EnemyCurveTest, SnakeStopsFiresWaitsTurnsAndRunsAwaySpeedingUp) {
  struct Case {
    const char* accel;
    float firstStep, secondStep;  // x steps of the first two run frames
  };
  const Case cases[] = {{"0.05", 0.21f, 0.22f}, {"0", 0.2f, 0.2f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.accel);
    ClearScene();
    frame = 0;
    Chip* enemy = Place(
        // The two waits share their default: set apart, 20 before the shot, 40 after.
        MakeEnemy(kZako03, {{"I002", std::to_string(shot)}, {"F004", k.accel}, {"F005", "30"},
                            {"I001", "20"}, {"I003", "40"}},
                  true),
        14.0f, 0.0f);
    Start();
    std::vector<float> xs;
    std::vector<int> shots;
    for (int i = 0; i < 310; ++i) {
      const size_t before = record.ActChipList.size();
      Step();
      xs.push_back(enemy->X());
      if (!CreatedOf(shot, before).empty()) shots.push_back(frame);
    }
    auto x = [&](int f) { return xs[size_t(f - 1)]; };
    // Frame 1 sets up; wave frames 2..242 (the 241st still moves).
    EXPECT_NEAR(x(242), 14.0f - 0.1f * 241, 1e-3);
    // Standing: 21 frames to the shot, 41 after it, one turning frame.
    for (int f = 243; f <= 305; ++f) EXPECT_EQ(x(f), x(242)) << f;
    EXPECT_EQ(shots, std::vector<int>{263});
    EXPECT_NEAR(enemy->World.m[0][0], std::cos(30 * 3.1415927f / 180), 1e-5);
    const float c30 = std::cos(30 * 3.1415927f / 180);
    EXPECT_NEAR(x(305) - x(306), k.firstStep * c30, 1e-5);
    EXPECT_NEAR(x(306) - x(307), k.secondStep * c30, 1e-5);
  }
}

TEST_F(EnemyCurveTest, ArcTurnsHalfAnEllipseFiresOnceAndGoesStraightOn) {
  struct Case {
    float speed;
    const char* radiusY;
    int arcFrames;  // frames of state 1
  };
  const Case cases[] = {{1.0f, "3", 79}, {2.0f, "3", 40}, {1.0f, "-3", 79}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.radiusY) + " speed " + std::to_string(k.speed));
    ClearScene();
    SetSpeed(k.speed);
    frame = 0;
    Chip* enemy = Place(
        MakeEnemy(kZako07, {{"F001", "10"}, {"F002", k.radiusY}, {"I000", std::to_string(shot)}},
                  true),
        8.0f, 0.0f);
    Start();
    std::vector<int> shots;
    float lowest = 0, highest = 0, leftmost = 8;
    int arc = 0;
    for (int i = 0; i < 100; ++i) {
      const size_t before = record.ActChipList.size();
      const float px = enemy->X();
      const int state = enemy->State;
      Step();
      if (!CreatedOf(shot, before).empty()) shots.push_back(frame);
      if (state == 1) {
        ++arc;
        if (arc == 1) EXPECT_LT(enemy->X(), px);  // starts toward -X
      }
      lowest = std::min(lowest, enemy->Y());
      highest = std::max(highest, enemy->Y());
      leftmost = std::min(leftmost, enemy->X());
    }
    EXPECT_EQ(arc, k.arcFrames);
    // The frame counter ignores the speed factor.
    EXPECT_EQ(shots, std::vector<int>{62});
    const float ry = std::stof(k.radiusY);
    EXPECT_NEAR(ry > 0 ? lowest : highest, -2 * ry, 0.2);
    EXPECT_NEAR(ry > 0 ? highest : lowest, 0.0f, 0.1);
    EXPECT_NEAR(leftmost, 8.0f - 10.0f, 0.5);
    // Straight on toward +X at F000 x F001 per frame, no turning.
    const float px = enemy->X(), py = enemy->Y();
    const plat::Matrix before = enemy->World;
    Step();
    EXPECT_NEAR(enemy->X() - px, 0.04f * 10.0f * k.speed, 1e-5);
    EXPECT_EQ(enemy->Y(), py);
    EXPECT_EQ(enemy->World.m[0][0], before.m[0][0]);
  }
}

TEST_F(EnemyCurveTest, ArcWithoutAngleStepNeverLeavesTheArcAndFacesRollZero) {
  plat::Matrix placed;
  plat::MatrixRotationZ(&placed, 1.0f);
  Chip* enemy = Place(MakeEnemy(kZako07, {{"F000", "0"}}, true), placed);
  Start();
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_EQ(enemy->State, 1);
  EXPECT_EQ(enemy->X(), 0.0f);
  EXPECT_NEAR(enemy->World.m[0][0], 1.0f, 1e-6);
  EXPECT_NEAR(enemy->World.m[0][1], 0.0f, 1e-6);
}

}  // namespace
