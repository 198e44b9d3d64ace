/*
 * Checks the per-frame services that chips call while they act: stepping motions, finding and
 * creating chips, taking damage, culling and steering. Tests build charas from a CharaShape, place
 * chips that refer to them by slot index, call a service through `act`, then read the changes left
 * on the chip or in `record`. Several results depend on state from earlier calls, such as a
 * motion's frame or a creator that has already been reported, so the calls in a test cannot be
 * reordered freely. Damage tests must also refresh the hit records before each TakeDamage, and
 * field tests need a camera and CalcFieldRects first.
 */
#include <cmath>
#include <limits>
#include <vector>

#include "runtime_fixture.h"
#include "stage/act_services.h"
#include "support/debug_lines.h"

namespace {

using ActServicesTest = RuntimeFixture;

// Returns the slot of a new motion. A negative count leaves Frames null, as for a motion not
// loaded yet, while 0 gives a list that exists but is empty; StepMotion has to cope with both.
int32_t AddMotion(DX9_CCharaMgr* mgr, int frames) {
  auto* m = new DX9_CMotion("m");
  if (frames >= 0) m->Frames = std::make_unique<MotionFrameList>(size_t(frames));
  return mgr->AppendMotion(m);
}

TEST_F(ActServicesTest, StepMotionAtHalfRateEndlessAndSinglePlay) {
  CharaShape shape;
  shape.motionRate = 30;
  const int32_t c = MakeChara(shape);
  const int32_t m = AddMotion(mgr.get(), 10);

  Chip* endless = MakeChip(c, 0, 0);
  endless->MotionRequest = m;
  endless->MotionLoops = -1;
  std::vector<float> seen;
  // At rate 30 each call moves half a frame, so 20 calls cover 0 to 9.5 and the 21st reaches 10.0,
  // the length of the motion.
  for (int i = 0; i < 21; ++i) {
    EXPECT_FALSE(act->StepMotion(endless));
    seen.push_back(endless->MotionFrame);
  }
  for (int i = 0; i < 20; ++i) EXPECT_FLOAT_EQ(seen[i], 0.5f * float(i)) << i;
  EXPECT_EQ(seen[20], 0.0f);  // 10.0 wraps to 0 exactly

  Chip* once = MakeChip(c, 0, 0);
  once->MotionRequest = m;
  once->MotionLoops = 1;
  // The 20th call would reach 9.5, which the endless chip does show. A single play instead falls
  // back to frame 9 and uses up its count, yet that call still returns false; the end is reported
  // from the next call on.
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(act->StepMotion(once));
  EXPECT_EQ(once->MotionFrame, 9.0f);  // 9.5 is past the last frame
  EXPECT_EQ(once->MotionLoops, 0);
  EXPECT_TRUE(act->StepMotion(once));
  EXPECT_TRUE(act->StepMotion(once));
  EXPECT_EQ(once->MotionFrame, 9.0f);
}

// A play count below -1 from stage data holds the last frame for good and
// never reaches the finished count 0, however low it starts.
TEST_F(ActServicesTest, StepMotionHoldsTheLastFrameForNegativePlayCounts) {
  CharaShape shape;
  shape.motionRate = 60;
  const int32_t c = MakeChara(shape);
  const int32_t m = AddMotion(mgr.get(), 3);
  for (const int32_t loops : {-2, -1000, std::numeric_limits<int32_t>::min()}) {
    Chip* chip = MakeChip(c, 0, 0);
    chip->MotionRequest = m;
    chip->MotionLoops = loops;
    std::vector<float> seen;
    for (int i = 0; i < 8; ++i) {
      EXPECT_FALSE(act->StepMotion(chip)) << loops;
      seen.push_back(chip->MotionFrame);
    }
    // At rate 60 a call moves one whole frame, so three frames are used up after three calls and
    // frame 2 stays.
    EXPECT_EQ(seen, (std::vector<float>{0, 1, 2, 2, 2, 2, 2, 2})) << loops;
    // The count is left as given. Counting down from the minimum would overflow, and a wrapped
    // value would look like a very large number of plays.
    EXPECT_EQ(chip->MotionLoops, loops);
  }
}

TEST_F(ActServicesTest, StepMotionWithoutFramesHoldsAValidFrameAndStartsOnArrival) {
  const int32_t c = MakeChara({});
  const int32_t missing = AddMotion(mgr.get(), -1);  // file not read yet
  const int32_t empty = AddMotion(mgr.get(), 0);
  struct Case {
    int32_t slot;
    int32_t loops;
    bool result;
  };
  // Neither 99 nor -1 is a slot filled here. A single play without frames must not count as
  // finished, or a sequence would skip a motion that is merely late.
  for (const Case& k : {Case{missing, -1, false}, Case{empty, 1, false}, Case{99, 1, false},
                        Case{-1, 1, false}}) {
    Chip* chip = MakeChip(c, 0, 0);
    chip->MotionRequest = k.slot;
    chip->MotionLoops = k.loops;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(act->StepMotion(chip), k.result);
      EXPECT_EQ(chip->MotionFrame, 0.0f);  // never the -1 of a fresh request
    }
  }
  Chip* chip = MakeChip(c, 0, 0);
  chip->MotionRequest = missing;
  chip->MotionLoops = -1;
  // This step happens while the frames are absent and must not count as progress; otherwise the
  // first step after they arrive would show frame 1 and frame 0 would be lost.
  act->StepMotion(chip);
  mgr->GetMotion(missing)->Frames = std::make_unique<MotionFrameList>(4);
  act->StepMotion(chip);
  EXPECT_EQ(chip->MotionFrame, 0.0f);  // from -1, as a fresh request
  act->StepMotion(chip);
  EXPECT_EQ(chip->MotionFrame, 1.0f);

  // A finished motion (loops 0) reports true and keeps its frame.
  Chip* done = MakeChip(c, 0, 0);
  done->MotionRequest = AddMotion(mgr.get(), 5);
  done->MotionLoops = 0;
  EXPECT_TRUE(act->StepMotion(done));
  EXPECT_EQ(done->MotionFrame, 0.0f);
}

TEST_F(ActServicesTest, MotionSequencesEndOneCallAfterTheMotionFinished) {
  const int32_t c = MakeChara({});
  const int32_t a = AddMotion(mgr.get(), 3);
  const int32_t b = AddMotion(mgr.get(), 3);
  Chip* chip = MakeChip(c, 0, 0);
  // Step 0 makes the sequence start from its beginning on the next call.
  chip->MotionStep = 0;
  int calls = 0;
  // The sequence is asked before the motion is stepped, so it notices a finished motion only on
  // the following pass. The bound of 20 turns a sequence that never ends into a failed count
  // instead of a hang.
  while (!PlayMotionThenLoop(chip, a, b) && calls < 20) {
    act->StepMotion(chip);
    ++calls;
  }
  // 3 frames at rate 60: 0, 1, 2, then 3 finishes it; then the sequence
  // sees the end, starts b, and reports on the call after.
  EXPECT_EQ(calls, 6);
  EXPECT_EQ(chip->MotionRequest, b);
  EXPECT_EQ(chip->MotionLoops, -1);

  // Resetting the step is enough to reuse the chip, even though b is still looping on it.
  chip->MotionStep = 0;
  calls = 0;
  while (!PlayMotionOnce(chip, a) && calls < 20) {
    act->StepMotion(chip);
    ++calls;
  }
  // One call fewer than above, since no second motion has to be started.
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(chip->MotionRequest, a);
}

TEST_F(ActServicesTest, FindNearestChipTakesTheFirstOfEqualDistancesOnScreenOnly) {
  CharaShape enemy;
  enemy.attr = 5;
  const int32_t e = MakeChara(enemy);
  const int32_t p = MakeChara({});
  record->Camera = &camera;
  // The on-screen test reads InnerField, so the rectangles must be computed after the camera is
  // set and before any query or any position derived from them.
  record->CalcFieldRects();
  Chip* from = MakeChip(p, 0, 0);
  Chip* left = MakeChip(e, -3, 0);
  Chip* right = MakeChip(e, 3, 0);
  Chip* offscreen = MakeChip(e, record->InnerField.right + 0.01f, 0);
  Chip* closeDead = MakeChip(e, 1, 0);
  closeDead->Alive = 0;

  record->DrawChipList = {from, offscreen, left, right};
  // Both candidates are 3 away. Only a strictly smaller distance replaces the best so far, so list
  // order settles the tie.
  EXPECT_EQ(act->FindNearestChip(5, from), left);
  // Without an origin there is no distance to compare, and the first chip with the attr is
  // returned before the screen test is applied.
  EXPECT_EQ(act->FindNearestChip(5, nullptr), offscreen);  // first in list order
  record->DrawChipList = {from, right, left};
  EXPECT_EQ(act->FindNearestChip(5, from), right);
  record->DrawChipList = {from, offscreen};
  EXPECT_EQ(act->FindNearestChip(5, from), nullptr);  // centre just outside
  record->DrawChipList = {from, left, closeDead};
  EXPECT_EQ(act->FindNearestChip(5, from), closeDead);  // alive flag not looked at
  EXPECT_EQ(act->FindNearestChip(7, from), nullptr);
}

TEST_F(ActServicesTest, DrawListExistenceComparesTheSerialToo) {
  const int32_t c = MakeChara({});
  Chip* parent = MakeChip(c, 0, 0);
  Chip* child = act->CreateChip(c, parent, At(0, 0));
  ChipRef ref;
  ref.Set(child);
  record->DrawChipList = {parent, child};
  EXPECT_TRUE(act->IsChipInDrawList(child));
  EXPECT_EQ(ref.Get(act), child);
  EXPECT_EQ(act->ParentInDrawList(child), parent);
  // Another chip now lives at the remembered address.
  child->Serial = 77;
  // The draw list search compares addresses only, so it still finds the chip. ChipRef also
  // remembers the serial from Set and therefore rejects a different chip at the same address.
  EXPECT_TRUE(act->IsChipInDrawList(child));
  EXPECT_EQ(ref.Get(act), nullptr);
  // The child is still listed but its parent is not, so the lookup yields null instead of a
  // pointer to a chip that is no longer drawn.
  record->DrawChipList = {child};
  EXPECT_EQ(act->ParentInDrawList(child), nullptr);
  EXPECT_FALSE(act->IsChipInDrawList(nullptr));
}

// Play chips stop at the limit, whatever the data asks for: each refused
// chara is named once, and chips are made again once there is room.
TEST_F(ActServicesTest, PlayChipsStopAtTheLimitWithOneLinePerChara) {
  ScopedDebugLines debug;
  const int32_t a = MakeChara({}), b = MakeChara({});
  mgr->GetChara(a)->Name = "SHOT_A";
  for (int32_t i = 0; i < kMaxPlayChips; ++i) ASSERT_NE(act->CreateChip(a, nullptr, At(0, 0)), nullptr) << i;
  // Filling the list exactly to the limit is not yet a refusal and reports nothing.
  EXPECT_TRUE(debug.Lines().empty());
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(act->CreateChip(a, nullptr, At(0, 0)), nullptr);
    EXPECT_EQ(act->CreateChip(b, nullptr, At(0, 0)), nullptr);
    // Slots that hold no chara also give null, but they add no line, which is why three rounds of
    // four calls end with two lines.
    EXPECT_EQ(act->CreateChip(-1, nullptr, At(0, 0)), nullptr);
    EXPECT_EQ(act->CreateChip(999, nullptr, At(0, 0)), nullptr);
  }
  EXPECT_EQ(record->ActChipList.size(), size_t(kMaxPlayChips));
  ASSERT_EQ(debug.Lines().size(), 2u);
  EXPECT_NE(debug.Lines()[0].find("chara " + std::to_string(a) + " \"SHOT_A\""), std::string::npos);
  // The space after the number keeps chara 1 from also matching chara 12.
  EXPECT_EQ(debug.Count("chara " + std::to_string(b) + " "), 1);
  record->DeleteActChips();
  EXPECT_NE(act->CreateChip(a, nullptr, At(0, 0)), nullptr);
  EXPECT_EQ(debug.Lines().size(), 2u);
}

TEST_F(ActServicesTest, OneCreationIsCutToItsLimitOncePerCreator) {
  ScopedDebugLines debug;
  const int32_t creator = MakeChara({}), made = MakeChara({});
  Chip* c = MakeChip(creator, 0, 0);
  EXPECT_EQ(act->CreationCount(c, made, 7), 7);
  EXPECT_EQ(act->CreationCount(c, made, kMaxChipsPerCreation), kMaxChipsPerCreation);
  // Only the upper end is cut; a negative count passes through unchanged, so callers must accept
  // one.
  EXPECT_EQ(act->CreationCount(c, made, -3), -3);
  EXPECT_TRUE(debug.Lines().empty());
  EXPECT_EQ(act->CreationCount(c, made, 100000), kMaxChipsPerCreation);
  // The second excess from the same creator is still cut, but only the first one, 100000, is
  // reported.
  EXPECT_EQ(act->CreationCount(c, made, INT32_MAX), kMaxChipsPerCreation);
  EXPECT_EQ(debug.Count("asks for 100000 chips"), 1);
  EXPECT_EQ(debug.Lines().size(), 1u);
  // The limit and one past it, for a creator of its own (one line per creator).
  Chip* other = MakeChip(MakeChara({}), 0, 0);
  EXPECT_EQ(act->CreationCount(other, made, kMaxChipsPerCreation + 1), kMaxChipsPerCreation);
  EXPECT_EQ(debug.Count("asks for " + std::to_string(kMaxChipsPerCreation + 1) + " chips"), 1);
  EXPECT_EQ(debug.Lines().size(), 2u);
  // Nothing to make: no count, no line.
  EXPECT_EQ(act->CreationCount(c, -1, 100000), 0);
  // kCharaSlots is the first index past the last slot.
  EXPECT_EQ(act->CreationCount(c, kCharaSlots, 100000), 0);
  EXPECT_EQ(debug.Lines().size(), 2u);
}

class DamageTest : public RuntimeFixture {
 protected:
  // The base set-up must run first, because MakeChara needs the manager it provides.
  void SetUp() override {
    RuntimeFixture::SetUp();
    CharaShape enemy;
    enemy.score = 100;
    enemyChara = MakeChara(enemy);
    explosion = MakeChara({});
  }
  // Each shot gets its own chara, so power and the piercing flag, 11, can differ between shots. It
  // is placed 0.5 from the origin, where it overlaps an enemy standing there.
  Chip* Shot(bool piercing, int32_t power) {
    CharaShape s;
    s.attr = 2;
    s.attack = power;
    if (piercing) s.flags.push_back(11);
    return act->CreateChip(MakeChara(s), nullptr, At(0.5f, 0));
  }
  // Plays one frame for a pair. The hit records must be rebuilt before TakeDamage reads them, or
  // it would act on the contacts of the previous frame. The result says that the enemy was
  // touched, not that it lost hit points.
  bool Frame(Chip* enemy, Chip* shot) {
    HitCheck_Update(hits.get(), {enemy, shot});
    return act->TakeDamage(enemy, explosion, -1, -1, flash);
  }
  int32_t enemyChara = -1, explosion = -1;
  const float flash[4] = {1, 0, 0, 1};
};

TEST_F(DamageTest, NonPiercingShotDiesOnItsFirstHit) {
  Chip* enemy = MakeChip(enemyChara, 0, 0);
  enemy->HitPoints = 10;
  Chip* shot = Shot(false, 3);
  EXPECT_TRUE(Frame(enemy, shot));
  EXPECT_EQ(shot->Alive, 0);
  EXPECT_EQ(enemy->HitPoints, 7);
  EXPECT_EQ(enemy->LastAttacker, shot->Serial);
  // The flash colour has no green, so 0 here shows that the flash was applied.
  EXPECT_EQ(enemy->Colour[1], 0.0f);
  // Dead, the shot takes no part next frame: colour back, no damage.
  EXPECT_FALSE(Frame(enemy, shot));
  EXPECT_EQ(enemy->HitPoints, 7);
  EXPECT_EQ(enemy->Colour[1], 1.0f);
}

TEST_F(DamageTest, PiercingShotDamagesOnceAndKeepsFlying) {
  Chip* enemy = MakeChip(enemyChara, 0, 0);
  enemy->HitPoints = 10;
  Chip* shot = Shot(true, 3);
  EXPECT_TRUE(Frame(enemy, shot));
  // The shot still overlaps, so the contact is reported again, but the hit points stay at 7
  // instead of dropping to 4.
  EXPECT_TRUE(Frame(enemy, shot));
  EXPECT_EQ(shot->Alive, 1);
  EXPECT_EQ(enemy->HitPoints, 7);
  Chip* weak = Shot(true, 0);  // attack power 0 never damages
  shot->Alive = 0;
  EXPECT_TRUE(Frame(enemy, weak));
  EXPECT_EQ(enemy->HitPoints, 7);
  // A shot without power does not replace the remembered attacker either.
  EXPECT_EQ(enemy->LastAttacker, shot->Serial);
}

TEST_F(DamageTest, KillScoresSaturatesAndLeavesAnExplosion) {
  Chip* enemy = MakeChip(enemyChara, 0, 0);
  // Subtracting INT32_MAX from -10 would land 9 below the smallest int32_t, so the subtraction has
  // to saturate.
  enemy->HitPoints = -10;
  record->Score = INT32_MAX - 50;
  Chip* shot = Shot(false, INT32_MAX);  // from data: must not overflow
  // Taken after the shot was created, so the only growth left to count is the explosion.
  const size_t before = record->ActChipList.size();
  EXPECT_TRUE(Frame(enemy, shot));
  EXPECT_EQ(enemy->Alive, 0);
  EXPECT_EQ(record->Score, INT32_MAX);
  // The score is capped 50 points short of the full award, but the extend counter still receives
  // all 100.
  EXPECT_EQ(record->ExtendCount, 100);
  ASSERT_EQ(record->ActChipList.size(), before + 1);
  EXPECT_EQ(record->ActChipList.back()->CharaIndex, explosion);
  EXPECT_EQ(record->ActChipList.back()->Parent, nullptr);

  Chip* tough = MakeChip(enemyChara, 0, 0);
  tough->HitPoints = INT32_MIN + 1;
  // The new shot is the last chip in ActChipList, which is how the next line gets hold of it;
  // creating another chip in between would pick the wrong one.
  Shot(false, 5)->World = At(0.5f, 0);
  HitCheck_Update(hits.get(), {tough, record->ActChipList.back()});
  act->TakeDamage(tough, -1, -1, -1, flash);
  EXPECT_EQ(tough->HitPoints, INT32_MIN);
}

TEST_F(ActServicesTest, CullOffFieldNeedsTheChipToHaveBeenSeen) {
  const int32_t c = MakeChara({});
  record->Camera = &camera;
  record->CalcFieldRects();
  Chip* chip = MakeChip(c, record->OuterField.right + 10.0f, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(act->CullOffField(chip));  // never on screen: never culled
    chip->World.m[3][0] += 1.0f;
  }
  EXPECT_EQ(chip->Alive, 1);
  chip->World.m[3][0] = 0.0f;
  // Being on screen once sets Seen, and from then on leaving the outer field can cull the chip.
  EXPECT_FALSE(act->CullOffField(chip));
  EXPECT_EQ(chip->Seen, 1);
  // Body (unscaled bound radius 1) still reaching into the outer field.
  chip->World.m[3][0] = record->OuterField.right + 0.9f;
  // The left edge of the body is at right + 0.9 - 1, which is 0.1 inside the field. At right + 1.1
  // it is 0.1 outside, and the chip is culled.
  EXPECT_FALSE(act->CullOffField(chip));
  chip->World.m[3][0] = record->OuterField.right + 1.1f;
  EXPECT_TRUE(act->CullOffField(chip));
  EXPECT_EQ(chip->Alive, 0);
}

TEST(SteerTowardTest, TurnsWithinTheLimitOrSnaps) {
  struct Case {
    // Current velocity, target position, speed s and turn limit t in degrees; ex and ey are the
    // expected velocity.
    float vx, vy, x1, y1, s, t;
    float ex, ey;
  };
  const float c2 = std::cos(2.0f * 3.1415927f / 180.0f), s2 = std::sin(2.0f * 3.1415927f / 180.0f);
  const Case cases[] = {
      {0, 0, 0, 0, 0.5f, 2, 0, 0.5f},        // on the target: (0, s)
      {0, 0, 3, 4, 1, 2, 0.6f, 0.8f},        // zero velocity snaps
      {1, 0, 1, 0.01f, 1, 2, 0.99995f, 0.0099995f},  // within the limit
      {1, 0, 0, 5, 1, 2, c2, s2},            // target up: turns by +2 degrees
      {1, 0, 0, -5, 1, 2, c2, -s2},          // target down: by -2 degrees
      {1, 0, 0, 5, 1, 0, 1, 0},              // no turn allowed
  };
  for (const Case& k : cases) {
    float vx = k.vx, vy = k.vy;
    // The mover sits at the origin and the velocity is rewritten in place, hence the copies. For
    // target (3, 4) at speed 1 the result is (3/5, 4/5). Target (1, 0.01) lies about 0.57 degrees
    // off, inside the limit of 2, so the direction is taken over exactly.
    SteerToward(&vx, &vy, 0, 0, k.x1, k.y1, k.s, k.t);
    EXPECT_NEAR(vx, k.ex, 1e-5f);
    EXPECT_NEAR(vy, k.ey, 1e-5f);
  }
}

}  // namespace
