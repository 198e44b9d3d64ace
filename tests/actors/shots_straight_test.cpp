#include <random>
#include <string>

#include "shot_fixture.h"
#include "stage/stg_math.h"

namespace {

class StraightShotTest : public ShotFixture {};

// Set-up in the first frame, then the same step every frame.
TEST_F(StraightShotTest, FlightByClassDifficultyAndAngle) {
  struct Case {
    const char* name;
    int32_t cls;
    Params params;
    int32_t attr;
    int32_t difficulty;
    float createdDeg;
    float speed;  // speed factor
    std::vector<plat::Vec3> targets;  // offsets from the shot
    float dx, dy;  // per frame from the second frame on
  };
  const Case cases[] = {
      {"enemy on Hard", kShot00, {}, kEnemyShot, 2, 0, 1, {}, -0.24f, 0},
      {"enemy on Easy", kShot00, {}, kEnemyShot, 0, 0, 1, {}, -0.16f, 0},
      {"difficulty out of range", kShot00, {}, kEnemyShot, 7, 0, 1, {}, -0.24f, 0},
      {"player shot on Hard", kShot00, {}, kPlayerShotAttr, 2, 0, 1, {}, -0.2f, 0},
      {"speed factor 2", kShot00, {}, kEnemyShot, 1, 0, 2, {}, -0.4f, 0},
      {"inherits down", kShot00, {}, kEnemyShot, 1, 90, 1, {}, 0, -0.2f},
      {"F001 90 turns down", kShot00, {{"F001", "90"}}, kEnemyShot, 1, 180, 1, {}, 0, -0.2f},
      {"F001 360 is 0", kShot00, {{"F001", "360"}}, kEnemyShot, 1, 90, 1, {}, -0.2f, 0},
      {"F001 361 inherits", kShot00, {{"F001", "361"}}, kEnemyShot, 1, 180, 1, {}, 0.2f, 0},
      // Targets at distance 3 (above) and 5 (left): the nearer one.
      {"aims at the nearer", kShot01, {{"I000", "1"}}, kEnemyShot, 1, 0, 1,
       {{0, 3, 0}, {-5, 0, 0}}, 0, 0.2f},
      {"aim on Hard", kShot01, {{"I000", "1"}}, kEnemyShot, 2, 0, 1, {{0, -3, 0}}, 0, -0.24f},
      {"target off screen", kShot01, {{"I000", "1"}}, kEnemyShot, 1, 90, 1, {{15, 0, 0}}, 0,
       -0.2f},
      {"no target keeps created", kShot01, {{"I000", "1"}}, kEnemyShot, 1, 180, 1, {}, 0.2f, 0},
      {"range shot raw speed", kShot03, {{"F002", "0"}}, kEnemyShot, 2, 90, 1, {}, -0.2f, 0},
      {"range shot at F001", kShot03, {{"F001", "270"}, {"F002", "0"}}, kEnemyShot, 2, 0, 2, {},
       0, 0.4f},
      {"fan shot raw speed", kShot04, {{"F002", "0"}}, kEnemyShot, 0, 90, 1, {}, -0.2f, 0},
      {"fan shot at F001", kShot04, {{"F001", "180"}, {"F002", "0"}}, kEnemyShot, 1, 0, 1, {},
       0.2f, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ClearScene();
    record.Difficulty = k.difficulty;
    timer.m_SpeedFactor = k.speed;
    const int32_t target = TargetChara();
    for (const plat::Vec3& t : k.targets) Place(target, 1 + t.x, 2 + t.y);  // from the shot
    Chip* shot = Place(ShotChara(k.cls, k.params, k.attr), Turned(k.createdDeg, 1, 2));
    Start();
    const std::vector<plat::Vec3> at = Track(shot, 4);
    EXPECT_NEAR(at[0].x, 1, 1e-5f);  // the set-up frame does not move
    EXPECT_NEAR(at[0].y, 2, 1e-5f);
    for (int i = 1; i < 4; ++i) {
      EXPECT_NEAR(at[i].x - at[i - 1].x, k.dx, 1e-5f) << "frame " << i + 1;
      EXPECT_NEAR(at[i].y - at[i - 1].y, k.dy, 1e-5f) << "frame " << i + 1;
    }
    EXPECT_TRUE(shot->Alive);
  }
}

// The draws come in the order the shots act, one per shot whatever its
// width, and give the offsets and angles of the reference generator.
TEST_F(StraightShotTest, RandomOffsetsAndAnglesFollowTheGenerator) {
  struct Case {
    int32_t cls;
    const char* width;
    const char* angle;
    // Expected offset along y (range shot) or direction (fan shot) for draw r.
    float (*expect)(uint32_t r);
  };
  const Case cases[] = {
      {kShot03, "4", "0", [](uint32_t r) { return float(r % 4000) / 1000.0f - 2.0f; }},
      {kShot04, "30", "0", [](uint32_t r) { return float(r % 30) - 15.0f; }},
      {kShot03, "2.9", "90", [](uint32_t r) { return float(r % 2000) / 1000.0f - 1.45f; }},
      {kShot04, "360", "90", [](uint32_t r) { return float(r % 360) - 90.0f; }},
      // Below 1 the range is empty: the lower edge.
      {kShot03, "0.5", "0", [](uint32_t) { return -0.25f; }},
      {kShot04, "0.5", "10", [](uint32_t) { return 9.75f; }},
      {kShot03, "-4", "0", [](uint32_t) { return 2.0f; }},
      {kShot04, "0", "0", [](uint32_t) { return 0.0f; }},
      // Wider than an int holds.
      {kShot03, "1e12", "0", [](uint32_t r) { return float(r) / 1000.0f - 5e11f; }},
  };
  std::vector<Chip*> shots;
  for (const Case& k : cases) {
    const int32_t c = ShotChara(k.cls, {{"F002", k.width}, {"F001", k.angle}});
    // Several of each, interleaved with the other cases.
    shots.push_back(Place(c, 0, 0));
    shots.push_back(Place(c, 0, 0));
  }
  Start();
  Rand_Init();
  std::mt19937 ref;  // the reference generator, seed 5489
  Step();
  for (size_t i = 0; i < shots.size(); ++i) {
    const Case& k = cases[i / 2];
    SCOPED_TRACE(std::to_string(i) + ": width " + k.width);
    const float want = k.expect(uint32_t(ref()) >> 1);
    if (k.cls == kShot03) {
      // Across the direction of travel: along the chip's own Y axis.
      const float a = std::stof(k.angle) * kPi / 180.0f;
      EXPECT_NEAR(shots[i]->X(), -want * std::sin(a), 1e-4f);
      EXPECT_NEAR(shots[i]->Y(), want * std::cos(a), 1e-4f);
      EXPECT_NEAR(AngleDiff(RollDeg(shots[i]->World), std::stof(k.angle)), 0.0f, 1e-3f);
    } else {
      EXPECT_NEAR(AngleDiff(RollDeg(shots[i]->World), want), 0.0f, 1e-3f);
      EXPECT_NEAR(shots[i]->Y(), 0.0f, 1e-6f);
    }
  }
  // The draw order continues after them.
  EXPECT_EQ(Rand_U32(), uint32_t(ref()));
}

TEST_F(StraightShotTest, AfterActionStepsTheMotionAndCullsOffTheField) {
  const int32_t motion = AddMotion(100);
  const int32_t c = ShotChara(kShot00, {{"F000", "1"}, {"I011", std::to_string(motion)}});
  Chip* placed = Place(c, 10, 0);
  // Off screen and flying away: never seen, so never taken out.
  Chip* away = Place(ShotChara(kShot00, {{"F000", "1"}, {"F001", "180"}}), 15, 0);
  Start();
  Step();
  const float outerLeft = record.OuterField.left;
  // A created chip of the same chara, so its deletion is seen too.
  Chip* created = Class(kShot00)->CreateChip(c, nullptr, At(10, 1));
  int placedDied = 0, createdDied = 0;
  for (int f = 2; f < 60 && !createdDied; ++f) {
    Step();
    if (f <= 4) {
      EXPECT_FLOAT_EQ(placed->MotionFrame, float(f - 1));  // one frame per frame
    }
    if (!placedDied && !placed->Alive) {
      placedDied = f;
      // Beyond the outer field by more than the chara's radius of 1.
      EXPECT_LT(placed->X() + 1.0f, outerLeft);
      EXPECT_GE(placed->X() + 2.0f, outerLeft);
    }
    if (!created->Alive) createdDied = f;
  }
  EXPECT_GT(placedDied, 0);
  EXPECT_EQ(createdDied, placedDied + 1);  // acts from the frame after its creation
  Step();
  for (const Chip* k : record.ActChipList) EXPECT_NE(k, created);
  EXPECT_TRUE(away->Alive);
  EXPECT_FALSE(away->Seen);
}

TEST_F(StraightShotTest, EveryShotClassRefusesAChipWithoutChara) {
  Chip empty;
  empty.Alive = 1;
  for (int32_t cls = kShot00; cls <= kShot09; ++cls) {
    SCOPED_TRACE(cls);
    EXPECT_FALSE(Class(cls)->Action(&empty));
    EXPECT_EQ(empty.State, 0);
    EXPECT_EQ(Created(), 0);
  }
}

}  // namespace
