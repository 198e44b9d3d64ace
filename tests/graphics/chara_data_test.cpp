// The chara records: model slots, bounds, skeleton update, bone maps.
#include <gtest/gtest.h>

#include "graphics/chara.h"
#include "graphics/chara_mgr.h"

namespace {

plat::Matrix Translate(float x, float y, float z) {
  plat::Matrix m;
  plat::MatrixTranslation(&m, x, y, z);
  return m;
}

// Local and Pose start out equal, so after a pose reset the skeleton stands at exactly the local
// matrices the tests compute with.
DX9_CBone Bone(const char* name, int32_t parent, const plat::Matrix& local) {
  DX9_CBone b;
  b.Name = name;
  b.Parent = parent;
  b.Local = b.Pose = local;
  return b;
}

void ExpectMatrixNear(const plat::Matrix& a, const plat::Matrix& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5f) << r << "," << c;
}

TEST(CharaData, BoundsOfEmptySlotsAndNoSlots) {
  DX9_CChara c;
  // With no slots at all there is nothing to bound: the call fails and the sphere comes out with
  // radius 0.
  EXPECT_FALSE(c.CalcBounds());
  c.CalcBoundSphere();
  EXPECT_EQ(c.BoundRadius, 0.0f);
  EXPECT_EQ(c.BoundMax[0], 0.0f);

  c.SetModelNum(3);
  EXPECT_TRUE(c.CalcBounds());
  c.CalcBoundSphere();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(c.BoundMin[i], 1e10f);
    EXPECT_EQ(c.BoundMax[i], -1e10f);
    EXPECT_EQ(c.BoundCenter[i], 0.0f);
  }
  // Three empty slots leave the box at its inverted start values, min 1e10 and max -1e10. The
  // centre cancels to 0, and half the diagonal is sqrt(3) x 1e10.
  EXPECT_NEAR(c.BoundRadius, 1.732e10f, 1e7f);

  // Loaded and not-loaded models both count; the zero box widens the result.
  auto* m = new DX9_CModel("a");
  m->BoundMin[0] = 1;
  m->BoundMax[0] = 3;
  m->BoundMax[1] = 2;
  ASSERT_TRUE(c.SetModel(1, m));
  c.CalcBounds();
  c.CalcBoundSphere();
  EXPECT_EQ(c.BoundMin[0], 1.0f);
  EXPECT_EQ(c.BoundMax[0], 3.0f);
  EXPECT_EQ(c.BoundCenter[0], 2.0f);
  EXPECT_EQ(c.BoundCenter[1], 1.0f);
  // The box is x 1..3, y 0..2, z 0..0, so the half extents 1, 1, 0 give sqrt(2).
  EXPECT_NEAR(c.BoundRadius, std::sqrt(2.0f), 1e-6f);
  EXPECT_TRUE(c.RemoveModel(1));
  EXPECT_FALSE(c.RemoveModel(1));
  // Removing a model recomputes the bounds by itself; the slots remain, so the box is the inverted
  // one again, not zero.
  EXPECT_EQ(c.BoundMin[0], 1e10f);
}

TEST(CharaData, ModelSlots) {
  DX9_CChara c;
  c.SetModelNum(2);
  auto* a = new DX9_CModel("a");
  // A refused model stays with the caller, who can still place it in a valid slot.
  EXPECT_FALSE(c.SetModel(-1, a));
  // Slot 5 is past the 2 slots set, so the list grows to 6 and the gap is filled with null.
  ASSERT_TRUE(c.SetModel(5, a));
  EXPECT_EQ(c.GetModelCount(), 6);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(c.Models[size_t(i)], nullptr) << i;
  EXPECT_EQ(c.GetModelSlot(a), 5);
  // The search compares pointers, so asking for null finds the first empty slot.
  EXPECT_EQ(c.GetModelSlot(nullptr), 0);
  EXPECT_EQ(c.FindModel("a"), a);
  EXPECT_EQ(c.FindModel("A"), nullptr);

  EXPECT_FALSE(c.AddModel(a));  // already held
  auto* b = new DX9_CModel("b");
  EXPECT_TRUE(c.AddModel(b));
  EXPECT_EQ(c.GetModelSlot(b), 0);

  DX9_CChara full;
  full.SetModelNum(1);
  full.SetModel(0, new DX9_CModel("x"));
  auto* y = new DX9_CModel("y");
  EXPECT_TRUE(full.AddModel(y));
  // With no empty slot to reuse, the list grows by one.
  EXPECT_EQ(full.GetModelSlot(y), 1);

  // Unloading keeps names and slots.
  a->LoadMark = 7;
  a->BoundMax[0] = 4;
  c.Bones.push_back(Bone("root", -1, plat::Matrix{}));
  // The mark, the bound and the bone set above are non-zero beforehand so that their reset shows.
  c.UnloadModels();
  EXPECT_EQ(c.GetBoneNum(), 0);
  EXPECT_EQ(c.FindModel("a"), a);
  EXPECT_EQ(a->LoadMark, 0u);
  EXPECT_EQ(a->BoundMax[0], 0.0f);
}

TEST(CharaData, DuplicateBoneNames) {
  DX9_CChara c;
  c.Bones = {Bone("a", -1, {}), Bone("b", 0, {}), Bone("a", 1, {})};
  EXPECT_EQ(c.GetBoneIndex("a"), 0);  // first
  EXPECT_EQ(c.GetBoneIndex("c"), -1);

  DX9_CMotion m("m");
  m.BoneNames = {"a", "b", "a"};
  // The map holds, for each name passed in, its index in the motion. Here "a" matches 0 and 2 and
  // keeps 2, the opposite of GetBoneIndex, so the two lookups are not interchangeable.
  EXPECT_TRUE(m.BuildBoneMap({"a", "b"}));
  EXPECT_EQ(m.BoneMap, (std::vector<int32_t>{2, 1}));  // last

  EXPECT_EQ(FindIntIndex({4, 7, 4}, 4), 2);
  EXPECT_EQ(FindIntIndex({}, 4), -1);

  // A failure keeps what was found before it.
  m.BoneNames = {"b0", "b1", "b3", "b4", "b5", "b6", "b7", "b8", "b9"};
  std::vector<std::string> ten;
  for (int i = 0; i < 10; ++i) ten.push_back("b" + std::to_string(i));
  // The motion has no "b2": b0 and b1 are mapped, then the search stops with two entries.
  EXPECT_FALSE(m.BuildBoneMap(ten));
  EXPECT_EQ(m.BoneMap.size(), 2u);
}

TEST(CharaData, SkeletonUpdateOrderAndOutput) {
  // Non-commuting local matrices: a rotation under a translation.
  plat::Matrix rot;
  plat::MatrixRotationZ(&rot, plat::kPi / 2);
  plat::Matrix l0 = Translate(1, 0, 0), l1 = rot, l2 = Translate(0, 2, 0);
  DX9_CChara c;
  c.Bones = {Bone("r", -1, l0), Bone("m", 0, l1), Bone("t", 1, l2)};
  c.Bones[2].Offset = Translate(0, 0, -5);

  plat::Matrix out[2];
  c.BoneOutput = out;  // holds fewer matrices than the chara has bones
  // The capacity comes from the array's size and limits what an update writes, so the third bone
  // is checked through its World instead.
  EXPECT_EQ(c.BoneOutput.capacity, 2);
  c.ResetPose();

  plat::Matrix w1, w2, skin2;
  plat::MatrixMultiply(&w1, &l1, &l0);  // local x parent world
  plat::MatrixMultiply(&w2, &l2, &w1);
  ExpectMatrixNear(out[0], l0);
  ExpectMatrixNear(out[1], w1);
  // World holds the skinning matrix, while the output array gets the bone's matrix without the
  // offset.
  plat::MatrixMultiply(&skin2, &c.Bones[2].Offset, &w2);  // offset x world
  ExpectMatrixNear(c.Bones[2].World, skin2);
  // The tip bone sits at (1, 0, 0) + rot(0, 2, 0) = (-1, 0, 0).
  EXPECT_NEAR(w2.m[3][0], -1.0f, 1e-5f);
  EXPECT_NEAR(w2.m[3][1], 0.0f, 1e-5f);

  // A parent that is not an earlier bone acts as a root.
  c.Bones[1].Parent = 2;
  // Bones 1 and 2 now name each other as parent. Bones are updated in index order, so bone 1 can't
  // use bone 2's result and keeps its local matrix alone.
  c.UpdateBones();
  ExpectMatrixNear(out[1], l1);

  // Frames of the wrong size change nothing.
  std::vector<plat::Matrix> two(2, Translate(9, 9, 9));
  // A frame needs one matrix per bone; two for three bones is refused before bone 0 is touched.
  EXPECT_FALSE(c.SetMotionFrame(two));
  ExpectMatrixNear(c.Bones[0].Local, l0);

  // Copying a skeleton drops the output of whoever posed the chara last.
  DX9_CModel model("m");
  model.Bones = c.Bones;
  c.CopySkeleton(&model);
  EXPECT_EQ(c.BoneOutput, nullptr);
  EXPECT_EQ(c.GetBoneNum(), 3);
}

TEST(CharaData, ManagerSlots) {
  DX9_CCharaMgr mgr;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(mgr.NewChara(), i);
  EXPECT_TRUE(mgr.DeleteChara(2));
  EXPECT_FALSE(mgr.DeleteChara(2));
  EXPECT_EQ(mgr.GetChara(2), nullptr);
  // The freed slot is reused before a new one, and the other charas keep their numbers.
  EXPECT_EQ(mgr.NewChara(), 2);
  EXPECT_EQ(mgr.GetCharaCount(), 5);
  EXPECT_EQ(*mgr.GetCharaSlotPtr(3), mgr.GetChara(3));
  EXPECT_EQ(mgr.GetChara(0)->Name, "unknown");
  EXPECT_EQ(mgr.GetChara(0)->GameInt[1], 60);
  while (mgr.GetCharaCount() < kCharaSlots) ASSERT_GE(mgr.NewChara(), 0);
  EXPECT_EQ(mgr.NewChara(), -1);
  mgr.DeleteAllChara();
  EXPECT_EQ(mgr.GetCharaCount(), 0);
  EXPECT_EQ(mgr.NewChara(), 0);

  EXPECT_EQ(mgr.NewMotion("a"), 0);
  EXPECT_EQ(mgr.NewMotion("b"), 1);
  // A name already held returns its existing slot instead of making a second motion.
  EXPECT_EQ(mgr.NewMotion("a"), 0);
  EXPECT_TRUE(mgr.DeleteMotion(0));
  EXPECT_FALSE(mgr.DeleteMotion(0));
  EXPECT_EQ(mgr.GetMotion(0), nullptr);
  EXPECT_EQ(mgr.NewMotion("c"), 0);  // first free slot
  EXPECT_EQ(mgr.FindMotion("b"), mgr.GetMotion(1));
  EXPECT_EQ(mgr.GetMotion(2), nullptr);
  EXPECT_EQ(mgr.GetMotion(-1), nullptr);
}

}  // namespace
