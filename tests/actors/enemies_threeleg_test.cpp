/*
 * Checks the two enemy classes that fly three timed legs, first their movement and then the
 * motions and shots that run alongside it. Legs turns times, speeds and angles into the parameters
 * both classes read, and each test then steps one enemy and samples its ZakoThreeLegWork after
 * every frame. LegNo counts finished legs and reaches 3 after the last one, so arrays indexed by
 * it need a fourth slot or a guard. Expected frame numbers include one set-up frame and two extra
 * frames per leg.
 */
#include <cmath>
#include <string>
#include <vector>

#include "enemy_fixture.h"

namespace {

class EnemyThreeLegTest : public EnemyFixture {
 protected:
  // Legs of T frames at top speed V and angle A, for the legs 0..2.
  static Params Legs(const int (&t)[3], const float (&v)[3], const float (&a)[3]) {
    // Times go to I000..I002, angles to F000..F002 and top speeds to F003..F005, hence the n + 3.
    Params p;
    for (int n = 0; n < 3; ++n) {
      p["I00" + std::to_string(n)] = std::to_string(t[n]);
      p["F00" + std::to_string(n + 3)] = std::to_string(v[n]);
      p["F00" + std::to_string(n)] = std::to_string(a[n]);
    }
    return p;
  }
};

TEST_F(EnemyThreeLegTest, LegsRampByWholeFramesIgnoreTheSpeedFactorAndEndInAnExplosion) {
  const int32_t boom = MakeChara(kNon);
  struct Case {
    int32_t cls;
    int t[3];
    float v[3];
    float a[3];
    float speed;
    float dist[3];  // distance covered by each leg
  };
  // Each ramp lasts three tenths of the leg, rounded down, and a leg covers V x (T - ramp). For T
  // = 10 the ramp is 3 and the distance 0.3 x 7 = 2.1; for T = 50 it is 15 and 0.3 x 35 = 10.5. T
  // = 3 gives a ramp of 0, so 0.5 x 3 = 1.5. The second case doubles the speed factor yet expects
  // the same distances.
  const Case cases[] = {
      {kZako09, {10, 10, 10}, {0.3f, 0.3f, 0.3f}, {0, 90, 180}, 1.0f, {2.1f, 2.1f, 2.1f}},
      {kZako10, {10, 10, 10}, {0.3f, 0.3f, 0.3f}, {0, 90, 180}, 2.0f, {2.1f, 2.1f, 2.1f}},
      {kZako09, {50, 4, 20}, {0.3f, 1.0f, 0.5f}, {-90, 0, 45}, 1.0f, {10.5f, 3.0f, 7.0f}},
      // Too short for ramps: the whole leg at top speed.
      {kZako10, {2, 3, 1}, {0.5f, 0.5f, 0.5f}, {0, 0, 0}, 1.0f, {1.0f, 1.5f, 0.5f}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.cls) + " T0 " + std::to_string(k.t[0]));
    ClearScene();
    SetSpeed(k.speed);
    frame = 0;
    Params values = Legs(k.t, k.v, k.a);
    values["I015"] = std::to_string(boom);
    Chip* enemy = Place(MakeEnemy(kZako09 == k.cls ? kZako09 : kZako10, values, true), 0, 0);
    Start();
    // Slot 0 stays at the origin, where the enemy is placed. Slot n + 1 is both the end of leg n
    // and the start of the next.
    float legStartX[4] = {0}, legStartY[4] = {0};
    std::vector<float> speeds;  // per moving frame of leg 0
    int diesAt = 0, lastLeg = 0;
    for (int i = 0; i < 400 && !diesAt; ++i) {
      const float px = enemy->X(), py = enemy->Y();
      Step();
      const ZakoThreeLegWork& w = enemy->WorkAs<ZakoThreeLegWork>();
      if (w.LegNo == 0 && (enemy->X() != px || enemy->Y() != py)) {
        speeds.push_back(std::hypot(enemy->X() - px, enemy->Y() - py));
      }
      if (w.LegNo != lastLeg) {
        legStartX[w.LegNo] = enemy->X();
        legStartY[w.LegNo] = enemy->Y();
        lastLeg = w.LegNo;
      }
      if (!enemy->Alive) diesAt = frame;
    }
    // Set-up, three legs of T + 2 frames, the explosion frame.
    EXPECT_EQ(diesAt, 1 + (k.t[0] + 2) + (k.t[1] + 2) + (k.t[2] + 2) + 1);
    for (int n = 0; n < 3; ++n) {
      const float dx = legStartX[n + 1] - legStartX[n], dy = legStartY[n + 1] - legStartY[n];
      // Angle 0 means +X here, whereas the straight enemy flies toward -X at angle 0.
      const float a = k.a[n] * 3.1415927f / 180.0f;
      // Along (+cos, +sin) of the leg's angle.
      EXPECT_NEAR(dx, k.dist[n] * std::cos(a), 1e-3) << n;
      EXPECT_NEAR(dy, k.dist[n] * std::sin(a), 1e-3) << n;
    }
    if (k.t[0] == 50) {
      ASSERT_EQ(speeds.size(), 49u);  // the 50th frame is back at 0
      // The ramp of 15 frames climbs by 0.3 / 15 = 0.02 a frame, reaches the top on the 15th,
      // holds it for 20 more and drops by the same 0.02 from index 35.
      EXPECT_NEAR(speeds[0], 0.02f, 1e-5);
      EXPECT_NEAR(speeds[14], 0.3f, 1e-5);
      EXPECT_NEAR(speeds[34], 0.3f, 1e-5);
      EXPECT_NEAR(speeds[35], 0.28f, 1e-5);
    }
    EXPECT_EQ(enemy->World.m[0][0], 1.0f);  // never turns
    const std::vector<Chip*> blast = CreatedOf(boom);
    ASSERT_EQ(blast.size(), 1u);
    EXPECT_EQ(blast[0]->X(), enemy->X());
    EXPECT_EQ(record.Score, 0);
  }
}

TEST_F(EnemyThreeLegTest, Zako09KeysItsMotionsToTheLegsAndFiresRepeatedlyInTheSecond) {
  // Indexed by parameter number, so m[16] belongs to I016; the lower slots are neither set nor
  // read.
  int32_t m[24];
  for (int i = 16; i <= 23; ++i) m[i] = AddMotion(i == 19 ? 5 : 3);
  Params values = Legs({20, 120, 20}, {0.01f, 0.01f, 0.01f}, {0, 0, 0});
  for (int i = 16; i <= 23; ++i) values["I0" + std::to_string(i)] = std::to_string(m[i]);
  values["I003"] = std::to_string(shot);
  Chip* enemy = Place(MakeEnemy(kZako09, values), 0, 0);
  Start();
  std::vector<int> seq[3];  // distinct requests in order, per leg
  std::vector<int> fireStarts, shots;
  int introDone = 0;
  for (int i = 0; i < 180 && enemy->Alive; ++i) {
    const int before = enemy->MotionRequest;
    const size_t made = record.ActChipList.size();
    Step();
    const ZakoThreeLegWork& w = enemy->WorkAs<ZakoThreeLegWork>();
    // A request is stored only when it differs from the last one of the same leg. The LegNo test
    // keeps the index inside seq once the third leg is over.
    if (w.LegNo < 3 && (seq[w.LegNo].empty() || seq[w.LegNo].back() != enemy->MotionRequest)) {
      seq[w.LegNo].push_back(enemy->MotionRequest);
    }
    if (w.IntroDone && !introDone) introDone = frame;
    if (enemy->MotionRequest == m[21] && before != m[21]) fireStarts.push_back(frame);
    for (Chip* c : CreatedOf(shot, made)) {
      shots.push_back(frame);
      EXPECT_EQ(c->Parent, nullptr);
    }
  }
  // Nothing is requested on the set-up frame.
  EXPECT_EQ(seq[0], (std::vector<int>{-1, m[16], m[17], m[18]}));
  ASSERT_GE(seq[1].size(), 4u);
  EXPECT_EQ(seq[1][0], m[19]);
  // After the opening m[19] the leg alternates: odd places hold m[20], even ones the firing motion
  // m[21].
  for (size_t i = 1; i < seq[1].size(); ++i) EXPECT_EQ(seq[1][i], i % 2 ? m[20] : m[21]) << i;
  EXPECT_EQ(seq[2], (std::vector<int>{m[22], m[23]}));
  ASSERT_GT(introDone, 0);
  ASSERT_GE(fireStarts.size(), 3u);
  // One round of m[20] and m[21] takes 27 frames, and the first m[21] comes a full round after the
  // intro. The second leg's 122 frames leave room for at least three.
  EXPECT_EQ(fireStarts[0], introDone + 27);
  EXPECT_EQ(shots.size(), fireStarts.size());
  for (size_t i = 0; i < fireStarts.size(); ++i) {
    EXPECT_EQ(fireStarts[i], fireStarts[0] + 27 * int(i));
    // The shot follows one frame after its motion is requested.
    EXPECT_EQ(shots[i], fireStarts[i] + 1);
  }
}

TEST_F(EnemyThreeLegTest, Zako10RunsItsProgrammeOfArrivalShotsWaitAndDeparture) {
  int32_t m[28];
  for (int i = 16; i <= 27; ++i) m[i] = AddMotion(3);
  // Slow, long legs keep the enemy nearly in place. The first ends on frame 203 and the second on
  // 405, so the 400 steps stay short of the third leg and the explosion, and the script is seen to
  // run on across a leg change.
  Params values = Legs({200, 200, 200}, {0.001f, 0.001f, 0.001f}, {0, 90, 0});
  for (int i : {16, 18, 19, 22, 23, 25, 26, 27}) {
    values["I0" + std::to_string(i)] = std::to_string(m[i]);
  }
  values["I003"] = std::to_string(shot);
  values["F015"] = "1.5";
  values["F016"] = "-0.5";
  Chip* enemy = Place(MakeEnemy(kZako10, values), 2, 1);
  Start();
  std::vector<int> shots;
  // No script step is -1, so the first value seen is recorded as well.
  int lastStep = -1;
  std::vector<int> steps;
  for (int i = 0; i < 400; ++i) {
    const size_t made = record.ActChipList.size();
    Step();
    for (Chip* c : CreatedOf(shot, made)) {
      shots.push_back(frame);
      EXPECT_FLOAT_EQ(c->X(), enemy->X() + 1.5f);
      EXPECT_FLOAT_EQ(c->Y(), enemy->Y() - 0.5f);
      EXPECT_EQ(c->Parent, nullptr);
    }
    const int step = enemy->WorkAs<ZakoThreeLegWork>().ScriptStep;
    if (step != lastStep) steps.push_back(step);
    lastStep = step;
  }
  ASSERT_EQ(shots.size(), 5u);
  for (size_t i = 1; i < shots.size(); ++i) EXPECT_EQ(shots[i] - shots[i - 1], 44);
  // Steps 4, 5, 6 repeat five times, once per shot; the sixth visit to 4 branches to 7 and the
  // departure.
  EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5, 6, 4, 5, 6, 4, 5, 6, 4, 5, 6, 4, 5, 6, 4, 7, 8, 9}));
  EXPECT_EQ(enemy->MotionRequest, m[27]);
  EXPECT_EQ(enemy->MotionLoops, -1);
}

}  // namespace
