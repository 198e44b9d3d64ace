/*
 * Checks the two effect classes, which play a motion once and then remove their chip, the chase
 * also taking its parent's position. Chips are made through CreateChip after Start, as a command
 * would make them, and so act from the first Step. Frame counts to the death, the followed
 * position and the display scale are compared.
 */
#include <cmath>

#include "command_fixture.h"

namespace {

using EffectTest = CommandFixture;

float RowLength(const plat::Matrix& m, int r) {
  return std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2]);
}

// The position is written after the rotation is built, so it is not turned itself.
plat::Matrix Turned(float x, float y) {
  plat::Matrix m;
  plat::MatrixRotationZ(&m, 0.5f);
  m.m[3][0] = x;
  m.m[3][1] = y;
  return m;
}

TEST_F(EffectTest, PlaysItsMotionOnceAndDiesTheChaseOneFrameLaterOrWhenItsParentGoes) {
  struct Case {
    int32_t cls;
    int motionFrames;  // -1: motion index -1
    bool withParent;
    int killParentAfter;  // 0: never
    int diesIn;           // 0: alive after 30 frames
  };
  // A chase needs one frame to notice that its parent is gone and dies in the next: killed after
  // frame 3, it goes in frame 5. Without any parent it notices in frame 2 and goes in frame 3.
  const Case cases[] = {
      {kEffect00, 3, false, 0, 5},     // frames 0, 1, 2, then the play ends
      {kEffect00, 3, true, 0, 5},
      {kEffectChase, 3, true, 0, 6},   // state 2 first, then gone
      {kEffectChase, 3, false, 0, 3},  // no parent: gone at once
      {kEffectChase, 10, true, 3, 5},  // the parent dies mid-motion
      {kEffect00, -1, false, 0, 0},    // no motion: never finishes
      {kEffectChase, -1, true, 0, 0},
  };
  const int32_t mover = MakeChara(kMove, {{"F000", "0.5"}, {"F001", "-0.25"}});
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.cls) + " " + std::to_string(k.motionFrames) +
                 (k.withParent ? " parent" : ""));
    ClearScene();
    frame = 0;
    const int32_t m = k.motionFrames < 0 ? -1 : AddMotion(k.motionFrames);
    const int32_t fx = MakeChara(k.cls, {{"I000", std::to_string(m)}});
    // The parent is scaled but not turned and the effect is turned but not scaled, so taking over
    // the parent's whole matrix would show in both the sine and the row length below.
    plat::Matrix big;
    plat::MatrixScaling(&big, 2, 2, 2);
    big.m[3][0] = -2;
    big.m[3][1] = 1;
    Chip* parent = Place(mover, big);
    Start();
    Chip* chip = Class(kNon)->CreateChip(fx, k.withParent ? parent : nullptr, Turned(3, 2));
    int died = 0;
    for (int i = 0; i < 30 && !died; ++i) {
      Step();
      if (k.killParentAfter && frame == k.killParentAfter) parent->Alive = 0;
      if (!chip->Alive) died = frame;
      // The mover shifts in each frame from the second on, so exact equality holds only if the
      // chase reads the position after its parent has moved in that frame.
      if (k.cls == kEffectChase && k.withParent && chip->Alive && parent->Alive && frame > 1) {
        // The parent's position, never its rotation or scale.
        EXPECT_EQ(chip->X(), parent->X());
        EXPECT_EQ(chip->Y(), parent->Y());
        EXPECT_EQ(chip->Z(), parent->Z());
        EXPECT_FLOAT_EQ(chip->World.m[0][1], std::sin(0.5f));
        EXPECT_FLOAT_EQ(RowLength(chip->World, 0), 1.0f);
      }
    }
    EXPECT_EQ(died, k.diesIn);
  }
}

TEST_F(EffectTest, DisplayScaleAppliesInTheChipsOwnAxesOnTheFirstFrame) {
  for (int32_t cls : {kEffect00, kEffectChase}) {
    SCOPED_TRACE(cls);
    ClearScene();
    Start();
    const int32_t fx = MakeChara(cls, {{"F000", "2"}});
    plat::Matrix start = Turned(3, 2);
    start.m[3][2] = 1;
    Chip* chip = Class(kNon)->CreateChip(fx, nullptr, start);
    Step();
    // Scaling in world axes instead would also move the chip, from x = 3 to 6.
    for (int r = 0; r < 3; ++r) EXPECT_FLOAT_EQ(RowLength(chip->World, r), 2.0f);
    EXPECT_FLOAT_EQ(chip->World.m[0][0], 2 * std::cos(0.5f));  // rotation kept
    EXPECT_FLOAT_EQ(chip->World.m[0][1], 2 * std::sin(0.5f));
    EXPECT_EQ(chip->X(), 3.0f);
    EXPECT_EQ(chip->Y(), 2.0f);
    EXPECT_EQ(chip->Z(), 1.0f);
    EXPECT_EQ(chip->MotionLoops, 1);
    EXPECT_EQ(chip->MotionCurrent, -1);
  }
}

}  // namespace
