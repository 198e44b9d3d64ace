#include <cmath>
#include <string>
#include <vector>

#include "enemy_fixture.h"

namespace {

using EnemyLegTest = EnemyFixture;

// Frames on which the chip moved, as runs "first-last".
std::string Runs(const std::vector<int>& moved) {
  std::string out;
  for (size_t i = 0; i < moved.size(); ++i) {
    const size_t start = i;
    while (i + 1 < moved.size() && moved[i + 1] == moved[i] + 1) ++i;
    out += (out.empty() ? "" : " ") + std::to_string(moved[start]) + "-" + std::to_string(moved[i]);
  }
  return out;
}

TEST_F(EnemyLegTest, LegsRampUpAndDownPauseBetweenAndEndTheirWay) {
  const int32_t boom = MakeChara(kNon);
  struct Case {
    int32_t cls;
    Params values;
    std::string runs;      // frames that moved
    std::vector<float> scaleAfterLeg;
    int endsAt;            // frame the chip is gone
    bool explodes;
    int shotAt;
    std::vector<float> firstSteps = {};  // length of each leg's first step, when given
  };
  const Case cases[] = {
      // Legs of 30, 20 and 10 frames (16 up + 15 down, 11 + 10, 6 + 5), two
      // standing frames between legs, then the explosion frame. Every leg
      // has its own time and amount, so one leg reading another's shows.
      {kZako04,
       {{"F003", "0.02"}, {"F004", "0.03"}, {"F005", "0.05"}, {"I001", "20"}, {"I002", "10"}},
       "3-33 36-56 59-69",
       {1.1f, 1.4f, 1.8f},
       71,
       true,
       27,
       {1.1f * 0.02f, 1.4f * 0.03f, 1.8f * 0.05f}},
      // A leg, the 31-frame pause, a leg of 12 frames; gone without a trace.
      {kZako05,
       {{"F002", "0.02"}, {"F003", "0.02"}, {"I001", "12"}},
       "3-33 67-79",
       {1.1f, 1.6f},
       81,
       false,
       52},
      // No acceleration: a constant speed.
      {kZako04,
       {{"F006", "0"}, {"F007", "0"}, {"F008", "0"}, {"I002", "10"}},
       "3-33 36-66 69-79",
       {1.0f, 1.0f, 1.0f},
       81,
       true,
       27},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.cls) + " " + k.runs);
    ClearScene();
    frame = 0;
    Params values = k.values;
    values["I003"] = std::to_string(shot);
    values["I015"] = std::to_string(boom);
    Chip* enemy = Place(MakeEnemy(kZako04 == k.cls ? kZako04 : kZako05, values, true), 3, -2);
    Start();
    std::vector<int> moved, shots;
    std::vector<float> scales, firstSteps;
    int endsAt = 0, lastLeg = 0;
    bool wasMoving = false;
    for (int i = 0; i < 120 && !endsAt; ++i) {
      const float px = enemy->X(), py = enemy->Y();
      const size_t before = record.ActChipList.size();
      Step();
      if (!CreatedOf(shot, before).empty()) shots.push_back(frame);
      const bool moving = enemy->X() != px || enemy->Y() != py;
      if (moving) moved.push_back(frame);
      if (moving && !wasMoving) firstSteps.push_back(std::hypot(enemy->X() - px, enemy->Y() - py));
      wasMoving = moving;
      const ZakoLegWork& w = enemy->WorkAs<ZakoLegWork>();
      if (w.LegNo != lastLeg) {
        scales.push_back(w.SpeedScale);
        lastLeg = w.LegNo;
      }
      if (!enemy->Alive) endsAt = frame;
    }
    EXPECT_EQ(Runs(moved), k.runs);
    if (!k.firstSteps.empty()) {
      ASSERT_EQ(firstSteps.size(), k.firstSteps.size());
      for (size_t i = 0; i < firstSteps.size(); ++i) EXPECT_NEAR(firstSteps[i], k.firstSteps[i], 1e-5) << i;
    }
    ASSERT_EQ(scales.size(), k.scaleAfterLeg.size());
    for (size_t i = 0; i < scales.size(); ++i) EXPECT_NEAR(scales[i], k.scaleAfterLeg[i], 1e-4);
    EXPECT_EQ(endsAt, k.endsAt);
    EXPECT_EQ(shots, std::vector<int>{k.shotAt});  // once, whatever the leg
    EXPECT_EQ(record.Score, 0);
    const std::vector<Chip*> blast = CreatedOf(boom);
    ASSERT_EQ(blast.size(), k.explodes ? 1u : 0u);
    if (k.explodes) {
      EXPECT_EQ(blast[0]->X(), enemy->X());
      EXPECT_EQ(blast[0]->World.m[0][0], 1.0f);  // no rotation
    }
    // Facing the last leg's angle: 04's third leg is -30, 05's second 30.
    const float last = (k.cls == kZako04 ? -30.0f : 30.0f) * 3.1415927f / 180.0f;
    EXPECT_NEAR(enemy->World.m[0][1], std::sin(last), 1e-5);
  }
}

TEST_F(EnemyLegTest, LegMovesAlongItsAngleAndBackwardsOnceTheScaleTurnsNegative) {
  // One leg at 90 degrees (toward -Y). Its speed-up half runs at a speed
  // factor of 2 and its slow-down half at 0.5: the slow-down takes three
  // times as many frames and drives the scale below zero.
  Chip* enemy = Place(
      MakeEnemy(kZako05, {{"F000", "90"}, {"F002", "0.01"}, {"F004", "0.5"}, {"I000", "40"}}), 0,
      0);
  Start();
  SetSpeed(2.0f);
  Step();  // set-up
  Step();  // leg start
  std::vector<float> steps;
  for (int i = 0; i < 200 && enemy->State != 4; ++i) {
    if (enemy->State == 3) SetSpeed(0.5f);
    const float y = enemy->Y();
    Step();
    EXPECT_NEAR(enemy->X(), 0.0f, 1e-5);
    steps.push_back(enemy->Y() - y);
  }
  ASSERT_EQ(steps.size(), 11u + 34u);
  EXPECT_LT(steps.front(), 0.0f);  // toward -Y
  EXPECT_GT(steps.back(), 0.0f);   // the scale went below zero: back up
  EXPECT_NEAR(enemy->WorkAs<ZakoLegWork>().SpeedScale, 1.0f + 11 * 0.5f - 34 * 0.5f, 1e-4);
}

}  // namespace
