#include <string>

#include "shot_fixture.h"

namespace {

class CurvedShotTest : public ShotFixture {
 protected:
  // The chip's move in each of the next n frames.
  std::vector<plat::Vec3> Moves(const Chip* chip, int n) {
    plat::Vec3 prev = chip->Pos();
    const std::vector<plat::Vec3> at = Track(chip, n);
    std::vector<plat::Vec3> out;
    for (const plat::Vec3& p : at) {
      out.push_back(p - prev);
      prev = p;
    }
    return out;
  }
  static float Len(const plat::Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
  static float Deg(const plat::Vec3& v) { return std::atan2(v.y, v.x) * 180.0f / kPi; }
};

TEST_F(CurvedShotTest, ParabolaFallsByGravityPerFrame) {
  struct Case {
    float speed;
    bool face;
  };
  for (const Case& k : {Case{1, false}, Case{2, false}, Case{1, true}}) {
    SCOPED_TRACE(std::to_string(k.speed) + (k.face ? " facing" : ""));
    ClearScene();
    timer.m_SpeedFactor = k.speed;
    record.Difficulty = 2;  // raw values whatever the difficulty
    Chip* shot = Place(ShotChara(kShot05, {}, kEnemyShot, k.face), Turned(45, 1, 0, 2));
    Start();
    Step();
    // The set-up drops the rotation and keeps scale and position.
    EXPECT_NEAR(RollDeg(shot->World), 0.0f, 1e-4f);
    EXPECT_NEAR(GetMatrixScale(shot->World).x, 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(shot->X(), 1.0f);
    EXPECT_FLOAT_EQ(shot->Y(), 0.0f);
    const std::vector<plat::Vec3> m = Moves(shot, 4);
    const float vy[] = {0.4f, 0.38f, 0.36f, 0.34f};
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(m[i].x, -0.4f * k.speed, 1e-5f) << i;
      EXPECT_NEAR(m[i].y, vy[i] * k.speed, 1e-5f) << i;
    }
    // Facing: the model's front along the last move.
    const float want = k.face ? Deg(m[3] * -1.0f) : 0.0f;
    EXPECT_NEAR(AngleDiff(RollDeg(shot->World), want), 0.0f, 1e-3f);
    EXPECT_NEAR(GetMatrixScale(shot->World).x, 2.0f, 1e-5f);
  }
}

// Homing time and acceleration, without a target on screen.
TEST_F(CurvedShotTest, HomingShotSteersForItsTimeThenSpeedsUp) {
  Chip* shot = Place(ShotChara(kShot06, {{"F000", "0.05"}, {"I000", "1"}}, kEnemyShot, true),
                     Turned(90, 0, 7));
  Start();
  Step();
  EXPECT_NEAR(RollDeg(shot->World), 0.0f, 1e-4f);  // not moved yet: turned to 0
  const std::vector<plat::Vec3> m = Moves(shot, 125);
  // Frames 2 to 123 (timer 0 to 121) at the homing speed, in the created direction.
  for (int i = 0; i < 122; ++i) {
    ASSERT_NEAR(m[size_t(i)].x, 0.0f, 1e-5f) << i;
    ASSERT_NEAR(m[size_t(i)].y, -0.05f, 1e-5f) << i;
  }
  EXPECT_FLOAT_EQ(shot->Timer, 121.0f);
  const float mult[] = {1.0f, 1.1f, 1.2f};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(m[size_t(122 + i)].y, -0.05f * mult[i], 1e-5f) << i;
  EXPECT_NEAR(RollDeg(shot->World), 90.0f, 1e-3f);  // faces down, its way
}

TEST_F(CurvedShotTest, HomingShotStartsInItsCreatedDirection) {
  struct Case {
    float deg, scale;
  };
  for (const Case& k : {Case{90, 1}, Case{90, 2}, Case{200, 0.5f}, Case{-30, 3}}) {
    SCOPED_TRACE(std::to_string(k.deg) + " x" + std::to_string(k.scale));
    ClearScene();
    Chip* shot = Place(ShotChara(kShot06, {{"I000", "1"}}), Turned(k.deg, 0, 0, k.scale));
    Start();
    Step();
    const plat::Vec3 m = Moves(shot, 1)[0];
    EXPECT_NEAR(Len(m), 0.2f, 1e-5f);
    // Travel along the model's front, its local -X axis.
    EXPECT_NEAR(AngleDiff(Deg(m), k.deg + 180.0f), 0.0f, 1e-3f);
  }
}

TEST_F(CurvedShotTest, HomingShotTurnsAtMostItsLimitPerFrame) {
  struct Case {
    const char* turn;
    float firstTurn;  // degrees in the first moving frame
  };
  const Case cases[] = {{"3.0", 3}, {"0", 0}, {"10", 10}, {"180", 90}};
  const int32_t target = TargetChara();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.turn);
    ClearScene();
    Place(target, 0, 5);  // straight above the shot
    Chip* shot = Place(ShotChara(kShot06, {{"I000", "1"}, {"F001", k.turn}}), Turned(0, 0, 0));
    Start();
    Step();
    const std::vector<plat::Vec3> m = Moves(shot, 30);
    const float limit = std::stof(k.turn);
    float prev = 180.0f;  // flying left as created
    for (size_t i = 0; i < m.size(); ++i) {
      EXPECT_NEAR(Len(m[i]), 0.2f, 1e-5f) << i;
      const float turn = std::fabs(AngleDiff(Deg(m[i]), prev));
      if (i == 0) {
        EXPECT_NEAR(turn, k.firstTurn, 1e-3f);
      }
      EXPECT_LE(turn, limit + 1e-3f) << i;
      prev = Deg(m[i]);
    }
    // With a limit it ends up pointing at the target, without one it never turns.
    if (limit == 0) {
      EXPECT_NEAR(Deg(m.back()), 180.0f, 1e-4f);
    }
  }
}

TEST_F(CurvedShotTest, HomingShotKeepsItsVelocityOnceTheTargetLeavesTheScreen) {
  Chip* target = Place(TargetChara(), 0, 5);
  Chip* shot = Place(ShotChara(kShot06, {{"I000", "1"}}), Turned(0, 3, 0));
  Start();
  Step();
  Track(shot, 3);  // steering
  target->World.m[3][0] = record.InnerField.right + 0.5f;
  const std::vector<plat::Vec3> m = Moves(shot, 4);
  for (size_t i = 1; i < m.size(); ++i) {
    EXPECT_NEAR(m[i].x, m[0].x, 1e-6f);
    EXPECT_NEAR(m[i].y, m[0].y, 1e-6f);
  }
  EXPECT_FLOAT_EQ(shot->Timer, 7.0f);  // the homing time still runs
}

TEST_F(CurvedShotTest, StraightThenHomingWithoutTargetSpeedsUpStraightOn) {
  Chip* shot = Place(ShotChara(kShot07, {{"F000", "0.1"}, {"F004", "90"}, {"I001", "1"}},
                               kEnemyShot, true),
                     Turned(0, 0, 5));
  Start();
  Step();
  EXPECT_NEAR(RollDeg(shot->World), 90.0f, 1e-3f);  // turned to F004
  const std::vector<plat::Vec3> m = Moves(shot, 15);
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(m[size_t(i)].y, -0.1f, 1e-5f) << i;
  EXPECT_EQ(shot->State, 3);
  const float mult[] = {1.0f, 1.1f, 1.2f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(m[size_t(12 + i)].x, 0.0f, 1e-5f);
    EXPECT_NEAR(m[size_t(12 + i)].y, -0.1f * mult[i], 1e-5f) << i;
  }
}

// The target is picked once, when the straight part ends.
TEST_F(CurvedShotTest, StraightThenHomingFollowsTheTargetPickedOnce) {
  const int32_t target = TargetChara();
  Place(target, 6, 3);
  Chip* shot = Place(ShotChara(kShot07, {{"F004", "90"}, {"I000", "3"}, {"I001", "1"}}),
                     Turned(0, 0, 5));
  Start();
  Track(shot, 6);  // set-up and five straight frames: the last picks
  ASSERT_EQ(shot->State, 2);
  // A nearer target on the other side, from the next frame on.
  Class(kNon)->CreateChip(target, nullptr, At(-1, shot->Y()));
  const std::vector<plat::Vec3> m = Moves(shot, 10);
  for (size_t i = 1; i < m.size(); ++i) EXPECT_GT(m[i].x, m[i - 1].x) << i;  // turns to +x
}

TEST_F(CurvedShotTest, StraightThenHomingFliesOnWhenItsTargetIsGone) {
  const int32_t target = TargetChara();
  Chip* shot = Place(ShotChara(kShot07, {{"F004", "90"}, {"I000", "2"}, {"I001", "1"}}),
                     Turned(0, 0, 5));
  Start();
  Chip* t = Class(kNon)->CreateChip(target, nullptr, At(5, 4));
  Track(shot, 6);  // picked in frame 5, steering in frame 6
  ASSERT_EQ(shot->State, 2);
  t->Alive = 0;  // deleted at the start of the next frame
  const std::vector<plat::Vec3> m = Moves(shot, 4);
  for (size_t i = 1; i < m.size(); ++i) {
    EXPECT_NEAR(m[i].x, m[0].x, 1e-6f);
    EXPECT_NEAR(m[i].y, m[0].y, 1e-6f);
  }
  EXPECT_GT(m[0].x, 0.0f);  // it had turned toward the target
}

TEST_F(CurvedShotTest, WinderRunsTheWayTheReferenceFacesAtItsHeight) {
  enum Ref { kLeft, kRight, kOther, kNone };
  struct Case {
    const char* name;
    Ref ref;
    float speed;
    float dx;  // per frame
  };
  const Case cases[] = {
      {"ship facing left", kLeft, 1, -0.2f},
      {"ship facing right", kRight, 2, 0.4f},
      {"not a ship", kOther, 1, 0.2f},
      {"no reference", kNone, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ClearScene();
    timer.m_SpeedFactor = k.speed;
    Chip* ref = nullptr;
    if (k.ref != kNone) {
      ref = Place(TargetChara(5, k.ref == kOther ? kNon : kPlayer00ClassIndex), 4, 3);
      ref->WorkAs<PlayerWork>().Facing = k.ref == kRight ? 1 : 0;
    }
    Chip* shot = Place(ShotChara(kShot09, {{"I000", "5"}}), Turned(0, 0, 0, 1, 5));
    Start();
    float x = 0;
    for (int f = 1; f <= 4; ++f) {
      Step();
      x += k.dx;
      EXPECT_NEAR(shot->X(), x, 1e-5f) << f;
      EXPECT_FLOAT_EQ(shot->Y(), ref ? ref->Y() : 0.0f) << f;
      EXPECT_FLOAT_EQ(shot->Z(), ref ? 0.0f : 5.0f) << f;
      if (ref) ref->World.m[3][1] = 3.0f - float(f);  // the ship moves down
    }
    if (!ref) continue;
    // Without its reference it keeps running at the height it had.
    ref->Alive = 0;
    const float y = shot->Y();
    Step();
    Step();
    EXPECT_NEAR(shot->X(), x + 2 * k.dx, 1e-5f);
    EXPECT_FLOAT_EQ(shot->Y(), y);
  }
}

}  // namespace
