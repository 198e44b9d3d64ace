/*
 * Runs frames of a scene built in memory and checks what happens to its chips: which are gathered,
 * culled, scrolled, acted on, drawn and dropped. The frame tests place chips on layers, call
 * Scene_Start to reset them and gather them into GameChipList, then step Scene_Update and read the
 * record's lists. The ScriptedAct callbacks supply the class behaviour, and chips they create go
 * to ActChipList and join the drawing a frame later. Scene_Update returns false when a chip has
 * asked for the scene to end.
 */
#include <algorithm>

#include "game/game_main.h"
#include "runtime_fixture.h"

namespace {

using SceneUpdateTest = RuntimeFixture;

bool InList(const std::vector<Chip*>& list, const Chip* c) {
  return std::find(list.begin(), list.end(), c) != list.end();
}

TEST_F(SceneUpdateTest, ChipOutsideTheFrustumWaitsUntilTheScrollReachesIt) {
  // Counts the frames in which the chip is acted on, so 0 shows that a culled chip is left alone.
  act->onAction = [](Chip* c) { ++c->Counter; };
  CharaShape shape;
  shape.boundRadius = 1.0f;
  const int32_t c = MakeChara(shape);
  STG_Scene* scene = MakeScene(1);
  ASSERT_TRUE(Scene_Start(rt, nullptr));

  // Left frustum plane (normal out of the volume): the sphere is 0.5 beyond
  // touching. One unit of scroll moves the plane by |a| > 0.5.
  const plat::Plane left = camera.m_Frustum[2];
  ASSERT_LT(left.a, -0.5f);
  // Solves a * x + d = 1.5 for a centre at y = z = 0: 1.5 outside the plane with a radius of 1
  // leaves a gap of 0.5.
  const float x = (1.0f + 0.5f - left.d) / left.a;
  Chip* chip = Place(scene, 0, c, x, 0.0f);
  // The chip was placed after the first start, so a second one is needed to gather it.
  ASSERT_TRUE(Scene_Start(rt, nullptr));
  record->ScrollVelocity = {1.0f, 0.0f, 0.0f};

  EXPECT_TRUE(Scene_Update(rt));
  EXPECT_FALSE(InList(record->DrawChipList, chip));
  EXPECT_EQ(chip->Counter, 0);
  EXPECT_EQ(chip->X(), x);  // out of view: not scrolled
  EXPECT_FLOAT_EQ(camera.m_Pos.x, 1.0f);

  EXPECT_TRUE(Scene_Update(rt));
  EXPECT_TRUE(InList(record->DrawChipList, chip));
  EXPECT_EQ(chip->Counter, 1);
  // One step after two frames: x - 1 and not x - 2, since the frame spent out of view did not move
  // it.
  EXPECT_FLOAT_EQ(chip->X(), x - 1.0f);  // travels with the screen from now on
}

TEST_F(SceneUpdateTest, ScrollMovesCameraAndUnflaggedChipsOnly) {
  CharaShape follows, fixed;
  // Slot 2 exempts the chara's chips from the scroll.
  fixed.flags = {2};
  const int32_t a = MakeChara(follows);
  const int32_t b = MakeChara(fixed);
  STG_Scene* scene = MakeScene(1);
  Chip* ca = Place(scene, 0, a, 0, 0);
  Chip* cb = Place(scene, 0, b, 2, 0);
  Scene_Start(rt, nullptr);
  record->ScrollVelocity = {1.0f, 0.0f, 0.0f};
  for (int frame = 1; frame <= 3; ++frame) {
    Scene_Update(rt);
    EXPECT_FLOAT_EQ(camera.m_Pos.x, float(frame));
    EXPECT_FLOAT_EQ(ca->X(), -float(frame));  // same place on screen
    EXPECT_FLOAT_EQ(cb->X(), 2.0f);           // the view passes over it
  }
  EXPECT_FLOAT_EQ(record->ScrollStep.x, 1.0f);

  // Draw requests carry the chip's state after the scroll; undrawn charas queue none.
  mgr->GetChara(b)->GameFlag[1] = true;
  ca->MotionRequest = 2;
  // The request holds whole frames, so 3.75 is queued as 3.
  ca->MotionFrame = 3.75f;
  mgr->ClearReqChara();
  Scene_Update(rt);
  ASSERT_EQ(mgr->ReqCount, 1);
  EXPECT_EQ(mgr->Reqs[0].CharaSlot, a);
  EXPECT_EQ(mgr->Reqs[0].MotionSlot, 2);
  EXPECT_EQ(mgr->Reqs[0].Frame, 3);
  // Three frames in the loop and this one, at 1 unit each: 0 - 4 = -4.
  EXPECT_FLOAT_EQ(mgr->Reqs[0].World.m[3][0], -4.0f);
  // The request points at the chip's own bone storage and carries its capacity as the bound for
  // writing, so the chip must outlive the request.
  EXPECT_EQ(mgr->Reqs[0].BoneOutput.data, ca->BoneMatrices.get());
  EXPECT_EQ(mgr->Reqs[0].BoneOutput.capacity, ca->BoneCapacity);

}

TEST_F(SceneUpdateTest, SkipListLeavesLayersOutButTheirChipsAreStillReset) {
  Game_Main gm;
  const std::vector<int32_t>* skip = gm.GetSkipLayerList(2);
  ASSERT_NE(skip, nullptr);
  EXPECT_EQ(*skip, (std::vector<int32_t>{6, 9, 18, 21, 22, 24}));
  // Null means there is no such entry, while an entry with nothing to skip gives an empty list.
  EXPECT_EQ(gm.GetSkipLayerList(8), nullptr);
  EXPECT_EQ(gm.GetSkipLayerList(-1), nullptr);
  EXPECT_TRUE(gm.GetSkipLayerList(3)->empty());

  const int32_t c = MakeChara({});
  // 26 layers take in the highest skipped index, 24, and leave one layer after it.
  STG_Scene* scene = MakeScene(26);
  std::vector<Chip*> placed;
  for (int i = 0; i < 26; ++i) placed.push_back(Place(scene, i, c, 0, 0));
  // This layer is left out by its own flag and not by the list, so both reasons are covered.
  scene->Layers[1]->Enabled = 0;
  // A state other than 0 makes the reset visible, also on the layers that are left out.
  for (Chip* p : placed) p->State = 7;

  Scene_Start(rt, skip);
  std::vector<int> gathered;
  for (int i = 0; i < 26; ++i) {
    EXPECT_EQ(placed[i]->State, 0) << i;
    if (InList(record->GameChipList, placed[i])) gathered.push_back(i);
  }
  std::vector<int> expected;
  for (int i = 0; i < 26; ++i) {
    // Leaves 26 - 6 - 1 = 19 layers.
    if (i != 1 && std::find(skip->begin(), skip->end(), i) == skip->end()) expected.push_back(i);
  }
  EXPECT_EQ(gathered, expected);
}

TEST_F(SceneUpdateTest, UndrawnDoNothingChipsAndEmptySlotsAreNotGathered) {
  CharaShape idle;
  idle.flags = {1};
  const int32_t a = MakeChara(idle);
  // Both conditions are needed to leave a chip out: undrawn and of this class. The next chara is
  // just as undrawn but keeps its place because its class differs.
  mgr->GetChara(a)->ClassName = "何もしない";
  const int32_t b = MakeChara(idle);  // undrawn but of another class
  mgr->GetChara(b)->ClassName = "移動";
  const int32_t gone = MakeChara({});
  STG_Scene* scene = MakeScene(1);
  Chip* ca = Place(scene, 0, a, 0, 0);
  Chip* cb = Place(scene, 0, b, 0, 0);
  Chip* cg = Place(scene, 0, gone, 0, 0);
  scene->Layers[0]->AddChip(nullptr);
  // Deleted after the placing, so the layer holds a real chip whose chara slot is empty.
  mgr->DeleteChara(gone);
  Scene_Start(rt, nullptr);
  EXPECT_FALSE(InList(record->GameChipList, ca));
  EXPECT_TRUE(InList(record->GameChipList, cb));
  EXPECT_FALSE(InList(record->GameChipList, cg));
}

TEST_F(SceneUpdateTest, ChipCreatedInFrameNActsFromFrameNPlusOne) {
  const int32_t shot = MakeChara({});
  const int32_t maker = MakeChara({});
  std::vector<Chip*> made;
  std::vector<int> actedIn;
  int frame = 0;
  act->onAction = [&](Chip* c) {
    // Limited to frame 1, so that the maker does not create another shot in frame 2.
    if (c->CharaIndex == maker && frame == 1) {
      made.push_back(act->CreateChip(shot, c, c->World));
      made.push_back(act->CreateChip(-1, c, c->World));
    }
    if (c->CharaIndex == shot) actedIn.push_back(frame);
  };
  STG_Scene* scene = MakeScene(1);
  Chip* m = Place(scene, 0, maker, 0, 0);
  Scene_Start(rt, nullptr);
  frame = 1;
  Scene_Update(rt);
  ASSERT_EQ(made.size(), 2u);
  ASSERT_NE(made[0], nullptr);
  EXPECT_EQ(made[1], nullptr);  // chara -1 creates nothing
  EXPECT_EQ(made[0]->Serial, 1u);
  // Still 1 after two calls: the refused creation used up no number.
  EXPECT_EQ(record->ChipSerial, 1u);
  EXPECT_EQ(made[0]->Parent, m);
  EXPECT_TRUE(InList(record->ActChipList, made[0]));
  EXPECT_FALSE(InList(record->DrawChipList, made[0]));
  frame = 2;
  Scene_Update(rt);
  // Exactly one entry: the shot did not act in frame 1, although it was in ActChipList by the end
  // of it.
  EXPECT_EQ(actedIn, (std::vector<int>{2}));
  EXPECT_EQ(record->DrawChipList.back(), made[0]);  // play chips after placed ones

  // A restart deletes the play chips and numbers them from 1 again.
  Scene_Start(rt, nullptr);
  // The restart has deleted the shot, so made[0] must not be read from here on.
  EXPECT_TRUE(record->ActChipList.empty());
  EXPECT_EQ(record->ChipSerial, 0u);
}

TEST_F(SceneUpdateTest, SceneEndRequestOfAChipThatDiesStillEndsTheFrame) {
  const int32_t c = MakeChara({});
  // The request and the death come in the same action, so the update has to look at the request
  // even though the chip is no longer alive.
  act->onAction = [](Chip* chip) {
    chip->SceneEndRequest = 1;
    chip->Alive = 0;
  };
  int after = 0;
  act->onAfter = [&](Chip*) { ++after; };
  STG_Scene* scene = MakeScene(1);
  Chip* chip = Place(scene, 0, c, 0, 0);
  Scene_Start(rt, nullptr);
  EXPECT_FALSE(Scene_Update(rt));
  EXPECT_EQ(after, 0);  // dead before its after-action
  // Dropped from the play list next frame, kept by its layer.
  act->onAction = nullptr;
  // True again: the dead chip's request ended one frame and does not carry over.
  EXPECT_TRUE(Scene_Update(rt));
  EXPECT_FALSE(InList(record->GameChipList, chip));
  EXPECT_EQ(scene->Layers[0]->Chips[0], chip);
  // The reset sets Alive back to 1, which is why the chip kept by its layer is gathered again.
  Scene_Start(rt, nullptr);
  EXPECT_TRUE(InList(record->GameChipList, chip));
}

TEST_F(SceneUpdateTest, ClassIndexOutsideTheListOrNullEntryIsNotCalled) {
  CharaShape far, none;
  // The list has two entries, the ScriptedAct at 0 and the null pushed below at 1, so 46 is past
  // its end.
  far.classIndex = 46;
  none.classIndex = 1;
  classes.Classes.push_back(nullptr);
  STG_Scene* scene = MakeScene(1);
  Place(scene, 0, MakeChara(far), 0, 0);
  Place(scene, 0, MakeChara(none), 0, 0);
  Scene_Start(rt, nullptr);
  EXPECT_TRUE(Scene_Update(rt));
  // Having no class to call does not drop a chip: both are still drawn.
  EXPECT_EQ(record->DrawChipList.size(), 2u);
}

TEST_F(SceneUpdateTest, SelectSceneRefusesBadIndicesAndTheCurrentScene) {
  scenes.AddScene("a", false);
  scenes.AddScene("b", false);
  scenes.DeleteScene(1);
  // Appended at index 2, because without the reuse flag the hole at 1 stays. That gives the test
  // an empty slot between two valid ones.
  scenes.AddScene("c", false);
  record->CurScene = nullptr;
  EXPECT_TRUE(Scene_Select(rt, 0));
  EXPECT_EQ(record->CurScene, scenes.GetScene(0));
  EXPECT_FALSE(Scene_Select(rt, 0));   // already current
  EXPECT_FALSE(Scene_Select(rt, 1));   // empty slot
  EXPECT_FALSE(Scene_Select(rt, -1));
  EXPECT_FALSE(Scene_Select(rt, 3));   // number of slots
  // The refused calls must leave the current scene as it was.
  EXPECT_EQ(record->CurScene, scenes.GetScene(0));
  EXPECT_TRUE(Scene_Select(rt, 2));
  EXPECT_FALSE(Scene_ReleaseData(rt, nullptr));
}

}  // namespace
