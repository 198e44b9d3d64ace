/*
 * Checks the slot bookkeeping of scene lists and layers, and the arguments that Chip refuses. The
 * tests work on bare objects without a fixture or a running scene, and follow which index each add
 * returns as slots are emptied and filled again.
 */
#include <gtest/gtest.h>

#include "stage/chip.h"
#include "stage/scene.h"

namespace {

TEST(SceneListTest, AddSceneReusesTheFirstHoleOnlyWhenAsked) {
  STG_SceneList list;
  ASSERT_EQ(list.AddScene("A", false), 0);
  ASSERT_EQ(list.AddScene("tmp", false), 1);
  ASSERT_EQ(list.AddScene("B", false), 2);
  ASSERT_TRUE(list.DeleteScene(1));
  EXPECT_FALSE(list.DeleteScene(1));  // already empty
  EXPECT_FALSE(list.DeleteScene(-1));
  EXPECT_FALSE(list.DeleteScene(3));

  // Without the reuse flag the hole at 1 stays and the scene goes to the end, index 3. With the
  // flag the next one takes slot 1.
  EXPECT_EQ(list.AddScene("C", false), 3);
  EXPECT_EQ(list.AddScene("D", true), 1);
  EXPECT_EQ(list.AddScene("E", true), 4);  // no hole left: appended
  EXPECT_EQ(list.GetScene(1)->Name, "D");
  // The reused slot must start from default values, with nothing left of the deleted scene.
  EXPECT_EQ(list.GetScene(1)->SceneWord, 0u);
  EXPECT_EQ(list.GetScene(1)->EyeOffset.z, -30.0f);
  EXPECT_EQ(list.GetScene(1)->CameraRotation.w, 1.0f);

  list.DeleteScene(0);
  list.ListUsed();
  EXPECT_EQ(list.UsedScenes, (std::vector<int32_t>{1, 2, 3, 4}));
  list.DeleteAll();
  EXPECT_EQ(list.GetSceneCount(), 0);
  EXPECT_EQ(list.GetScene(0), nullptr);
}

TEST(SceneListTest, LayersKeepFileOrderAndAddChipFillsHoles) {
  STG_Scene scene;
  EXPECT_EQ(scene.AddLayer("back", true), 0);
  EXPECT_EQ(scene.AddLayer("front", false), 1);
  EXPECT_EQ(scene.Layers[1]->Enabled, 0);

  STG_Layer* layer = scene.Layers[0];
  EXPECT_EQ(layer->AddChip(new Chip()), 0);
  // A null chip gets a slot of its own, which the next real chip then takes.
  EXPECT_EQ(layer->AddChip(nullptr), 1);
  EXPECT_EQ(layer->AddChip(new Chip()), 1);  // the null slot
  EXPECT_EQ(layer->AddChip(new Chip()), 2);  // no null slot: appended
  EXPECT_EQ(layer->GetChipCount(), 3);
  layer->Clear();
  EXPECT_EQ(layer->GetChipCount(), 0);
  scene.DeleteLayers();
  EXPECT_TRUE(scene.Layers.empty());
}

TEST(ChipTest, CreateRefusesIndicesWithoutASlot) {
  plat::Matrix m;
  // The manager is null, so the index has to be refused before the manager is used.
  EXPECT_EQ(Chip::Create(nullptr, -1, m), nullptr);
  EXPECT_EQ(Chip::Create(nullptr, 2048, m), nullptr);
  EXPECT_FALSE(Chip::Reset(nullptr));
  EXPECT_FALSE(Chip::ResetHitRecords(nullptr));
}

}  // namespace
