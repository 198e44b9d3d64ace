/*
 * Fires the fan emitters kShot02, which aims at a target, and kShot08, which takes a fixed angle
 * or the emitter's own, and checks the chips they create. A test passes the index of the shot
 * chara as text in I001, places or creates the emitter, calls Start and then steps a frame. Most
 * cases use a shot chara that does nothing, so StartMatrix shows the fan itself; the last test
 * fires real straight shots and measures their first move.
 */
#include <string>

#include "shot_fixture.h"
#include "support/debug_lines.h"

namespace {

class FanShotTest : public ShotFixture {};

TEST_F(FanShotTest, FansByCountWidthAndDirection) {
  struct Case {
    const char* name;
    int32_t cls;
    Params params;
    plat::Matrix emitter;
    std::vector<plat::Vec3> targets;
    std::vector<float> angles;  // of the created chips, in creation order
    float scale;
  };
  // A model's front is its local -X axis, so a target to the left means 0 degrees, one above means
  // -90 and one to the right 180. The first shot stands half the width below the centre and the
  // rest follow at width / (count - 1): 90 by 4 at 180 starts at 135 and steps by 30. A single
  // shot therefore sits on the lower edge, 180 - 15 = 165, not in the centre.
  const Case cases[] = {
      {"aimed, target to the left", kShot02, {{"I000", "1"}}, Turned(40, 0, 0), {{-5, 0, 0}},
       {-15, 0, 15}, 1},
      {"aimed, target above", kShot02, {{"I000", "1"}}, Turned(0, 1, 1), {{1, 6, 0}},
       {-105, -90, -75}, 1},
      {"aimed, nearest of two", kShot02, {{"I000", "1"}, {"F000", "20"}, {"I002", "5"}},
       Turned(0, 0, 0), {{0, -6, 0}, {3, 0, 0}}, {170, 175, 180, 185, 190}, 1},
      {"aimed, no target on screen", kShot02, {{"I000", "1"}}, Turned(0, 0, 0), {{16, 0, 0}},
       {-15, 0, 15}, 1},
      {"aimed keeps scale", kShot02, {}, Turned(0, 0, 0, 2), {}, {-15, 0, 15}, 2},
      {"aimed, one shot", kShot02, {{"I002", "1"}}, Turned(0, 0, 0), {}, {-15}, 1},
      {"aimed, none", kShot02, {{"I002", "0"}}, Turned(0, 0, 0), {}, {}, 1},
      {"aimed, below none", kShot02, {{"I002", "-3"}}, Turned(0, 0, 0), {}, {}, 1},
      {"fixed 90 by 4 at 180", kShot08, {{"F000", "90"}, {"I002", "4"}, {"F001", "180"}},
       Turned(30, 0, 0), {}, {135, 165, 195, 225}, 1},
      {"fixed at 360", kShot08, {{"F001", "360"}}, Turned(30, 0, 0), {}, {-15, 0, 15}, 1},
      {"relative to an emitter at 90", kShot08, {}, Turned(90, 1, 2, 2), {}, {75, 90, 105}, 2},
      {"relative, one shot", kShot08, {{"I002", "1"}}, Turned(90, 1, 2), {}, {75}, 1},
      {"fixed, one shot", kShot08, {{"I002", "1"}, {"F001", "180"}}, Turned(0, 0, 0), {},
       {165}, 1},
      {"relative, none", kShot08, {{"I002", "0"}}, Turned(0, 0, 0), {}, {}, 1},
  };
  const int32_t shot = TargetChara(kEnemyShot);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ClearScene();
    const int32_t target = TargetChara();
    for (const plat::Vec3& t : k.targets) Place(target, t.x, t.y);
    Params p = k.params;
    // Added here because the index is known only at run time, so the table leaves I001 out.
    p["I001"] = std::to_string(shot);
    Chip* emitter = Place(ShotChara(k.cls, p), k.emitter);
    Start();
    Step();
    EXPECT_FALSE(emitter->Alive);  // fires in its first frame and dies
    ASSERT_EQ(Created(), int32_t(k.angles.size()));
    for (size_t i = 0; i < k.angles.size(); ++i) {
      const Chip* c = record.ActChipList[i];
      EXPECT_EQ(c->CharaIndex, shot);
      // Serials are expected to start at 1 in every case, which relies on ClearScene between them.
      EXPECT_EQ(c->Serial, uint32_t(i + 1));
      EXPECT_EQ(c->Parent, nullptr);
      // RollDeg gives 0 to 360, so a wanted -15 reads as 345; AngleDiff folds the two together.
      EXPECT_NEAR(AngleDiff(RollDeg(c->StartMatrix), k.angles[i]), 0.0f, 1e-3f) << i;
      EXPECT_NEAR(GetMatrixScale(c->StartMatrix).x, k.scale, 1e-5f);
      EXPECT_NEAR(GetMatrixScale(c->StartMatrix).y, k.scale, 1e-5f);
      EXPECT_FLOAT_EQ(c->StartMatrix.m[3][0], k.emitter.m[3][0]);
      EXPECT_FLOAT_EQ(c->StartMatrix.m[3][1], k.emitter.m[3][1]);
    }
    Step();
    EXPECT_EQ(Created(), int32_t(k.angles.size()));  // only once
  }
}

// A fan of a number no stage needs is cut to one creation's worth, with one
// line for its chara.
TEST_F(FanShotTest, AHugeFanIsCut) {
  const int32_t shot = TargetChara(kEnemyShot);
  for (int32_t cls : {kShot02, kShot08}) {
    SCOPED_TRACE(cls);
    ScopedDebugLines debug;
    ClearScene();
    Chip* emitter = Place(ShotChara(cls, {{"I001", std::to_string(shot)}, {"I002", "2000000000"}}),
                          Turned(0, 0, 0));
    Start();
    Step();
    EXPECT_FALSE(emitter->Alive);
    EXPECT_EQ(Created(), kMaxChipsPerCreation);
    EXPECT_EQ(debug.Count("asks for 2000000000 chips"), 1);
    EXPECT_TRUE(Step());
  }
}

// I002 still asks for five shots, so the empty result comes from the -1 in I001; the emitter must
// die all the same.
TEST_F(FanShotTest, NoShotCharaCreatesNothing) {
  for (int32_t cls : {kShot02, kShot08}) {
    SCOPED_TRACE(cls);
    ClearScene();
    Chip* emitter = Place(ShotChara(cls, {{"I001", "-1"}, {"I002", "5"}}), 0, 0);
    Start();
    Step();
    EXPECT_FALSE(emitter->Alive);
    EXPECT_EQ(Created(), 0);
  }
}

// Straight shots that keep their created angle fly off along the fan.
TEST_F(FanShotTest, InheritingShotsFlyAlongTheFan) {
  // An F001 above 360 makes the shot keep the angle it was created with.
  const int32_t shot = ShotChara(kShot00, {{"F001", "999"}});
  const int32_t emitter = ShotChara(kShot08, {{"I001", std::to_string(shot)}, {"I002", "5"},
                                              {"F000", "60"}});
  Start();
  // Made from an enemy turned to 180 degrees: a fan relative to that.
  Class(kShot08)->CreateChip(emitter, nullptr, Turned(180, 2, 1));
  Step();  // the fan
  // The emitter came from CreateChip too, so it counts along with its five shots and stands first
  // in the list, where the next line skips it.
  ASSERT_EQ(Created(), 6);
  std::vector<Chip*> shots(record.ActChipList.begin() + 1, record.ActChipList.end());
  Step();  // their set-up
  Step();  // their first move
  // 60 degrees over five shots is a step of 15, from 180 - 30 = 150.
  const float want[] = {150, 165, 180, 195, 210};
  for (size_t i = 0; i < shots.size(); ++i) {
    const float a = want[i] * kPi / 180.0f;
    // The minus sign follows from the -X front: at 180 degrees the shot moves by +0.2 in x.
    EXPECT_NEAR(shots[i]->X() - 2.0f, -0.2f * std::cos(a), 1e-5f) << i;
    EXPECT_NEAR(shots[i]->Y() - 1.0f, -0.2f * std::sin(a), 1e-5f) << i;
  }
}

}  // namespace
