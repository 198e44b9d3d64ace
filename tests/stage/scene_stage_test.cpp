// A scene of a loaded stage file runs its frames: culled, drawn, hit-tested.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/play_record.h"
#include "graphics/camera.h"
#include "graphics/chara.h"
#include "graphics/chara_mgr.h"
#include "sound/sound_table.h"
#include "stage/act_base.h"
#include "stage/chip.h"
#include "stage/hit_check.h"
#include "stage/scene.h"
#include "stage/scene_update.h"
#include "stage/stg_data.h"
#include "stage/stg_loader.h"
#include "tools/lib/stg_writer.h"

namespace {

// The hits argument goes to flag 3, the slot that admits a chara to the hit check.
tools::StgCharaW Chara(const char* name, const char* cls, bool hits) {
  tools::StgCharaW c;
  c.name = name;
  c.className = cls;
  c.flags[3] = hits;
  c.ints[1] = 60;
  return c;
}

// Builds a stage file in memory, loads it into the process-wide manager and class list, and runs
// frames on the result. The record, manager and class list are shared with the rest of the
// program, so the test empties the manager first and detaches its own objects from the record at
// the end.
TEST(SceneOfALoadedStage, RunsFramesWithCullingDrawsAndHits) {
  // Two charas of the do-nothing class (which stays so), one scene, two layers.
  std::vector<tools::StgSceneW> scenes(1);
  scenes[0].name = "stage";
  tools::StgSceneLayersW layers;
  plat::Matrix here, near, far;
  plat::MatrixTranslation(&near, 0.5f, 0, 0);
  plat::MatrixTranslation(&far, 500, 0, 0);
  // Each entry is a chara index and a matrix. The two near chips use different charas because
  // chips of one chara do not hit each other.
  layers.layers.push_back({"back", true, {{0, here}, {1, near}, {0, far}}});
  layers.layers.push_back({"skipped", true, {{1, here}}});
  std::vector<uint8_t> file = tools::StgWriter()
                                  .Header(8)
                                  .Scene(8, scenes, {0})
                                  .SceneIds("@CHARAID", {{0, 1}})
                                  .Layer({layers})
                                  .Chara({Chara("a", "何もしない", true), Chara("b", "何もしない", true)})
                                  .End()
                                  .Take();

  GetActRegistry()->CreateActClasses();
  DX9_CCharaMgr* mgr = GetCharaMgr();
  // Emptying the manager lets the loaded charas take slots 0 and 1, which the loop after the load
  // relies on.
  mgr->DeleteAllChara();
  SoundTable sounds(nullptr);
  StgData stage;
  STG_SceneList list;
  StgLoadTargets t;
  t.Sounds = &sounds;
  t.Stage = &stage;
  t.Scenes = &list;
  t.Charas = mgr;
  t.Classes = GetActClassList();
  STG_Loader loader(file.data(), uint32_t(file.size()), t, false);
  ASSERT_EQ(loader.Load(), kStgLoadOk);
  ASSERT_EQ(list.GetSceneCount(), 1);
  // No model files in this test: give each chara a one-bone skeleton.
  for (int i = 0; i < 2; ++i) {
    DX9_CChara* c = mgr->GetChara(i);
    ASSERT_NE(c, nullptr);
    // This has to come before Scene_Start, whose chip reset sizes the hit records to the skeleton.
    // The two radii of 0.5 reach 1.0, and the near chips are 0.5 apart.
    c->Bones.resize(1);
    c->Bones[0].HitRadius = 0.5f;
    c->BoundRadius = 1.0f;
  }

  DX9_CCamera camera;
  camera.Init(1280, 720);
  PlayRecord* record = GetPlayRecord();
  SceneRuntime rt{record, mgr, nullptr, nullptr, GetHitCheckWork(), GetActClassList(), &list, &camera};
  ASSERT_TRUE(Scene_Select(rt, 0));
  // Skips the second layer, whose chip would otherwise be a fourth entry in GameChipList.
  const std::vector<int32_t> skip{1};
  ASSERT_TRUE(Scene_Start(rt, &skip));
  ASSERT_EQ(record->GameChipList.size(), 3u);
  const STG_Layer* back = list.GetScene(0)->Layers[0];

  for (int frame = 0; frame < 3; ++frame) {
    // Drops the requests of the frame before, so the count of 2 below belongs to this frame alone.
    mgr->ClearReqChara();
    EXPECT_TRUE(Scene_Update(rt));
    // The far chip is culled; the two near ones are drawn and touch.
    EXPECT_EQ(record->DrawChipList, (std::vector<Chip*>{back->Chips[0], back->Chips[1]}));
    EXPECT_EQ(mgr->ReqCount, 2);
    const HitRecord& r = back->Chips[0]->HitRecords[0];
    ASSERT_EQ(r.HitCount, 1);
    EXPECT_EQ(r.Hits[0]->Owner, back->Chips[1]);
  }
  EXPECT_EQ(back->Chips[2]->State, 0);

  // A play chip that leaves the field is taken out and deleted the next frame.
  auto* shooter = dynamic_cast<ActSTG_Base*>((*GetActClassList())[31]);
  // The cast gives null if entry 31 is not an ActSTG_Base.
  ASSERT_NE(shooter, nullptr);
  plat::Matrix at;
  Chip* shot = shooter->CreateChip(1, nullptr, at);
  ASSERT_NE(shot, nullptr);
  // Numbering starts again with Scene_Start, so the first play chip gets 1.
  EXPECT_EQ(shot->Serial, 1u);
  Scene_Update(rt);
  EXPECT_EQ(record->DrawChipList.back(), shot);
  EXPECT_FALSE(shooter->CullOffField(shot));  // on screen: now seen
  // 2 units past the right edge is more than the chara's BoundRadius of 1, so the whole shot is
  // outside.
  shot->World.m[3][0] = record->OuterField.right + 2.0f;
  EXPECT_TRUE(shooter->CullOffField(shot));
  // The shot is deleted in this update and must not be used afterwards. The draw list is back to
  // the two placed chips.
  Scene_Update(rt);
  EXPECT_TRUE(record->ActChipList.empty());
  EXPECT_EQ(record->DrawChipList.size(), 2u);

  // The record outlives this test, while its lists, scene and camera pointers refer to chips and
  // locals that are about to go. They are cleared before list.DeleteAll deletes the chips.
  mgr->ClearReqChara();
  record->DrawChipList.clear();
  record->GameChipList.clear();
  record->CurScene = nullptr;
  record->Camera = nullptr;
  list.DeleteAll();
  mgr->DeleteAllChara();
}

}  // namespace
