#include <cmath>
#include <string>
#include <vector>

#include "enemy_fixture.h"

namespace {

class EnemyPursuitTest : public EnemyFixture {
 protected:
  void SetUp() override {
    EnemyFixture::SetUp();
    prey = MakeChara(kNon);
    mgr.GetChara(prey)->GameInt[0] = 7;
  }
  int32_t Pursuer(bool faces = false) {
    return MakeEnemy(kZako08, {{"I002", "7"}, {"I000", std::to_string(shot)}}, faces);
  }
  static float Deg(float vx, float vy) { return std::atan2(vy, vx) * 180.0f / 3.1415927f; }
  int32_t prey = -1;
};

TEST_F(EnemyPursuitTest, HeadsForItsTargetTurnsAtMostItsLimitFiresAndKeepsCourseLater) {
  Chip* target = Place(prey, 6.0f, 0.0f);
  Chip* enemy = Place(Pursuer(true), -6.0f, 0.0f);
  Start();
  Step();  // set-up: the target is chosen
  EXPECT_EQ(enemy->State, 1);
  EXPECT_EQ(enemy->X(), -6.0f);
  Step();  // from a standstill: straight at the target, full speed
  const Zako08Work& w = enemy->WorkAs<Zako08Work>();
  EXPECT_FLOAT_EQ(w.VelocityX, 0.1f);
  EXPECT_NEAR(w.VelocityY, 0.0f, 1e-7);
  EXPECT_FLOAT_EQ(enemy->X(), -5.9f);
  // Turned about its own Y axis toward the target, at its position.
  const float psi = std::atan2(enemy->Y() - target->Y(), enemy->X() - target->X());
  EXPECT_NEAR(enemy->World.m[0][0], std::cos(psi), 1e-6);
  EXPECT_NEAR(enemy->World.m[0][2], -std::sin(psi), 1e-6);
  EXPECT_FLOAT_EQ(enemy->World.m[3][0], -5.9f);

  target->World.m[3][0] = -5.9f;  // now straight above
  target->World.m[3][1] = 6.0f;
  for (int i = 1; i <= 5; ++i) {
    Step();
    EXPECT_NEAR(Deg(w.VelocityX, w.VelocityY), 2.0f * float(i), 1e-3);
    EXPECT_NEAR(std::hypot(w.VelocityX, w.VelocityY), 0.1f, 1e-6);
  }
  std::vector<int> shots = RunAndCollect(400 - frame, shot);
  // Pursuit frames are 2..303; a shot on every 32nd, none afterwards.
  std::vector<int> want;
  for (int f = 33; f <= 303; f += 32) want.push_back(f);
  EXPECT_EQ(shots, want);
  EXPECT_EQ(enemy->State, 2);
  const float vx = w.VelocityX, vy = w.VelocityY, px = enemy->X(), py = enemy->Y();
  Step();
  EXPECT_EQ(w.VelocityX, vx);
  EXPECT_EQ(w.VelocityY, vy);
  EXPECT_FLOAT_EQ(enemy->X(), px + vx);
  EXPECT_FLOAT_EQ(enemy->Y(), py + vy);
}

TEST_F(EnemyPursuitTest, OffTheVisibleAreaSpeedIsTradedBetweenTheAxes) {
  struct Case {
    float x, y;    // start; the view is 14.24 x 8.01 around the origin
    float ty;      // target offset in y (x offset 3)
    float fx, fy;  // expected factors
  };
  const Case cases[] = {
      {0.0f, 0.0f, 4.0f, 1.0f, 1.0f},
      {-16.0f, 0.0f, 4.0f, 0.5f, 1.5f},
      {0.0f, 9.0f, -4.0f, 1.5f, 0.5f},
      {-16.0f, 9.0f, -4.0f, 1.0f, 1.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.x) + "," + std::to_string(k.y));
    ClearScene();
    Place(prey, k.x + 3.0f, k.y + k.ty);
    Chip* enemy = Place(Pursuer(), k.x, k.y);
    Start();
    Step();
    Step();
    const Zako08Work& w = enemy->WorkAs<Zako08Work>();
    EXPECT_NEAR(w.VelocityX, 0.06f, 1e-6);
    EXPECT_NEAR(enemy->X() - k.x, w.VelocityX * k.fx, 1e-5);
    EXPECT_NEAR(enemy->Y() - k.y, w.VelocityY * k.fy, 1e-5);
  }
}

TEST_F(EnemyPursuitTest, WithoutATargetItVanishesAndALostTargetIsNeverReadAgain) {
  Chip* lonely = Place(Pursuer(), 0.0f, 0.0f);
  Start();
  Step();
  Step();
  EXPECT_FALSE(lonely->Alive);
  EXPECT_EQ(lonely->X(), 0.0f);
  EXPECT_EQ(record.Score, 0);

  // A play chip as target, killed and deleted during the pursuit: the enemy
  // keeps heading for where it was last seen.
  ClearScene();
  Chip* enemy = Place(Pursuer(), -6.0f, 0.0f);
  Start();
  Chip* target = Class(kNon)->CreateChip(prey, nullptr, At(6.0f, 2.0f));
  Step();
  Step();
  target->World.m[3][1] = -2.0f;
  Step();
  target->Alive = 0;  // deleted at the start of the next frame
  for (int i = 0; i < 10; ++i) Step();
  const Zako08Work& w = enemy->WorkAs<Zako08Work>();
  EXPECT_EQ(w.TargetX, 6.0f);
  EXPECT_EQ(w.TargetY, -2.0f);
  EXPECT_EQ(enemy->State, 1);
  EXPECT_TRUE(enemy->Alive);
  EXPECT_GT(w.VelocityX, 0.0f);
}

}  // namespace
