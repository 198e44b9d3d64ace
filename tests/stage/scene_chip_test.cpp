#include <cstring>

#include "runtime_fixture.h"

namespace {

using ChipResetTest = RuntimeFixture;

TEST_F(ChipResetTest, ResetRestoresPlayStateAndKeepsClassFields) {
  CharaShape shape;
  shape.hitRadii = {1.0f, 0.5f, 0.0f};
  const int32_t c = MakeChara(shape);
  mgr->GetChara(c)->Bones[1].Pose = At(0, 2, 0);
  Chip* chip = MakeChip(c, 3, 4);
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->Serial, Chip::kPlacedSerial);

  chip->State = 5;
  chip->SubState = 2;
  chip->Alive = 0;
  chip->Seen = 1;
  chip->SceneEndRequest = 1;
  chip->Counter = 9;
  chip->Timer = 3.5f;
  chip->MotionRequest = 4;
  chip->MotionFrame = 7.0f;
  chip->Colour[0] = 0.25f;
  chip->World.m[3][0] = 100.0f;
  chip->Parent = chip;
  chip->HitPoints = 17;
  chip->LastAttacker = 33;
  chip->MotionCurrent = 2;
  chip->MotionLoops = 3;
  chip->Work[0] = 0xAB;
  chip->HitRecords[0].HitCount = 4;

  ASSERT_TRUE(Chip::Reset(chip));
  EXPECT_EQ(chip->State, 0);
  EXPECT_EQ(chip->SubState, 0);
  EXPECT_EQ(chip->Alive, 1);
  EXPECT_EQ(chip->Seen, 0);
  EXPECT_EQ(chip->SceneEndRequest, 0);
  EXPECT_EQ(chip->Counter, 0);
  EXPECT_EQ(chip->Timer, 0.0f);
  EXPECT_EQ(chip->MotionRequest, -1);
  EXPECT_EQ(chip->MotionFrame, 0.0f);
  EXPECT_EQ(chip->Parent, nullptr);
  EXPECT_EQ(std::memcmp(&chip->World, &chip->StartMatrix, sizeof(plat::Matrix)), 0);
  for (float f : chip->Colour) EXPECT_EQ(f, 1.0f);
  // Kept for the class's own state 0.
  EXPECT_EQ(chip->HitPoints, 17);
  EXPECT_EQ(chip->LastAttacker, 33u);
  EXPECT_EQ(chip->MotionCurrent, 2);
  EXPECT_EQ(chip->MotionLoops, 3);
  EXPECT_EQ(chip->Work[0], 0xAB);

  ASSERT_EQ(chip->HitRecords.size(), 3u);
  for (int b = 0; b < 3; ++b) {
    const HitRecord& r = chip->HitRecords[b];
    EXPECT_EQ(r.Owner, chip);
    EXPECT_EQ(r.Chara, mgr->GetChara(c));
    EXPECT_EQ(r.Bone, b);
    EXPECT_EQ(r.HitCount, 0);
    EXPECT_EQ(r.Hits[0], nullptr);
  }
  // The rest pose went into the chip's bone matrices.
  EXPECT_EQ(chip->BoneMatrices[1].m[3][1], 2.0f);
}

// A chip holds as many bone matrices as its chara's skeleton, up to 512; a
// reset after the skeleton grew makes room, and hits then see every bone.
TEST_F(ChipResetTest, BoneStorageFollowsTheSkeletonUpToItsLimit) {
  CharaShape three;
  three.hitRadii = {0.5f, 0.5f, 0.5f};
  Chip* small = MakeChip(MakeChara(three), 0, 0);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->BoneCapacity, 3);

  CharaShape huge;
  huge.hitRadii.assign(600, 0.0f);
  const int32_t hc = MakeChara(huge);
  Chip* big = MakeChip(hc, 0, 0);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->BoneCapacity, Chip::kBoneCapacity);
  // A pose of all 600 bones writes the first 512 only (the sanitizers see
  // anything past them).
  mgr->GetChara(hc)->BoneOutput = BoneOutputRef(big->BoneMatrices.get(), big->BoneCapacity);
  mgr->GetChara(hc)->UpdateBones();

  // The chara gains bones: the chip keeps its old storage until its reset.
  DX9_CChara* chara = mgr->GetChara(small->CharaIndex);
  chara->Bones.resize(5);
  chara->Bones[4].HitRadius = 0.5f;
  EXPECT_EQ(small->BoneCapacity, 3);
  ASSERT_TRUE(Chip::Reset(small));
  EXPECT_EQ(small->BoneCapacity, 5);
  EXPECT_EQ(small->HitRecords.size(), 5u);
  EXPECT_EQ(chara->BoneOutput.data, small->BoneMatrices.get());
}

TEST_F(ChipResetTest, RadiusFollowsTheLargestAxisScale) {
  CharaShape shape;
  shape.boundRadius = 1.5f;
  const int32_t c = MakeChara(shape);
  plat::Matrix m;
  plat::MatrixScaling(&m, 1.0f, 2.0f, 1.0f);
  chips.emplace_back(Chip::Create(mgr.get(), c, m));
  EXPECT_FLOAT_EQ(chips.back()->Radius, 3.0f);

  // A chip whose slot holds no chara has no radius and no records.
  const int32_t empty = mgr->NewChara();
  mgr->DeleteChara(empty);
  chips.emplace_back(Chip::Create(mgr.get(), empty, m));
  ASSERT_NE(chips.back(), nullptr);
  EXPECT_EQ(chips.back()->GetChara(), nullptr);
  EXPECT_EQ(chips.back()->Radius, 0.0f);
  EXPECT_TRUE(chips.back()->HitRecords.empty());
  EXPECT_FALSE(Chip::ResetHitRecords(chips.back().get()));
}

}  // namespace
