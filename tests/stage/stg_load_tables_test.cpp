/*
 * Takes a written stage through the loader's own thread and checks what arrives in the tables the
 * whole process shares: charas, scenes, motions, sprites, sounds and stage data. The order
 * matters: the classes are created and the tables emptied, the load ends and its loader is
 * deleted, and only then are the charas bound to their classes and converted. The checks on
 * ClassIndex and the Param arrays read the outcome of those last two steps.
 */
#include <gtest/gtest.h>

#include <vector>

#include "graphics/chara.h"
#include "graphics/chara_mgr.h"
#include "graphics/sprite_mgr.h"
#include "platform/text.h"
#include "platform/clock.h"
#include "sound/sound_table.h"
#include "stage/act_base.h"
#include "stage/chara_param.h"
#include "stage/chip.h"
#include "stage/scene.h"
#include "stage/stg_data.h"
#include "stage/stg_loader.h"
#include "tools/lib/stg_writer.h"

namespace {

// Does not touch GetStgData(), so values a load put there remain after this call.
void EmptyTables() {
  GetSceneList()->DeleteAll();
  GetCharaMgr()->DeleteAllChara();
  GetCharaMgr()->DeleteAllMotion();
  GetSpriteMgr()->ClearSprites();
  GetSoundTable()->Clear();
}

// The whole road: a written stage loads on the loader's thread into the
// process tables, and the charas are bound and converted.
TEST(StgLoadTables, WrittenStageFillsTheGameTables) {
  // The class list must be filled before the binding and conversion below look the charas up in
  // it.
  GetActRegistry()->CreateActClasses();
  EmptyTables();
  std::vector<uint8_t> bytes = tools::MakeRichStage8();
  // The loader is given a bare pointer into bytes, so the vector has to stay unchanged while the
  // thread reads it. It is made with new because WaitAndDelete frees it.
  auto* loader = new STG_Loader(bytes.data(), uint32_t(bytes.size()));
  while (loader->Result() == kStgLoadRunning) plat::SleepMs(1);
  ASSERT_EQ(loader->Result(), kStgLoadOk);
  STG_Loader::WaitAndDelete(loader);

  DX9_CCharaMgr* mgr = GetCharaMgr();
  const ActClassList* classes = GetActClassList();
  // Binding comes before conversion. A class name that is not found ends as index 0, as chara 3
  // shows.
  SetCharaActIndex(mgr, classes);
  ConvAllCharaParam(mgr, classes);
  // The count is of slots, the erased one at index 1 included, so later charas keep their file
  // index.
  ASSERT_EQ(mgr->GetCharaCount(), 7);

  DX9_CChara* player = mgr->GetChara(0);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->Name, "player");
  EXPECT_EQ(player->ClassIndex, 13);
  ASSERT_EQ(player->GetModelCount(), 2);
  EXPECT_NE(player->Models[0], nullptr);
  EXPECT_EQ(player->Models[1], nullptr);  // "STG_NOT_MODEL"
  EXPECT_FLOAT_EQ(player->ParamF[4], 0.3f);  // from the file
  EXPECT_FLOAT_EQ(player->ParamF[5], 0.4f);  // the class default
  EXPECT_EQ(player->ParamI[17], 3);
  EXPECT_EQ(player->ParamI[44], -1);

  DX9_CChara* mover = mgr->GetChara(2);
  ASSERT_NE(mover, nullptr);
  EXPECT_EQ(mover->ClassIndex, 1);
  EXPECT_FLOAT_EQ(mover->ParamF[0], 0.5f);
  EXPECT_EQ(mover->ParamI[11], 2);
  EXPECT_EQ(mgr->GetChara(3)->ClassIndex, 0);  // misspelt class
  DX9_CChara* boss = mgr->GetChara(4);
  EXPECT_EQ(boss->ClassIndex, 41);
  EXPECT_EQ(boss->ParamA[1], (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(boss->ParamA[5], (std::vector<int32_t>{-1, -1, -1, -1, -1}));
  EXPECT_EQ(boss->ParamI[12], 750);
  DX9_CChara* info = mgr->GetChara(6);
  EXPECT_EQ(info->ClassIndex, 45);
  EXPECT_EQ(info->ParamI.size(), 35u);
  EXPECT_EQ(info->ParamI[32], 50000);
  EXPECT_FLOAT_EQ(info->ParamF[2], 1.5f);

  STG_SceneList* scenes = GetSceneList();
  ASSERT_EQ(scenes->GetSceneCount(), 3);
  EXPECT_EQ(scenes->GetScene(1), nullptr);
  STG_Scene* s2 = scenes->GetScene(2);
  ASSERT_NE(s2, nullptr);
  EXPECT_EQ(s2->Name, "stage1");
  ASSERT_EQ(s2->Layers.size(), 1u);
  // Chara -1 and 5000 give no chip.
  ASSERT_EQ(s2->Layers[0]->GetChipCount(), 2);
  // The parse keeps an entry with a bad chara index as -1, and it drops out only when the layer's
  // chips are made. Chips is therefore numbered by the chips that were kept.
  EXPECT_EQ(s2->Layers[0]->Chips[0]->CharaIndex, 4);
  // Same object, not an equal copy: the chip finds its chara through slot 4 of the manager.
  EXPECT_EQ(s2->Layers[0]->Chips[0]->GetChara(), boss);
  // Row 3 of the matrix holds the translation, so this is z.
  EXPECT_EQ(s2->Layers[0]->Chips[1]->StartMatrix.m[3][2], 1.0f);
  EXPECT_EQ(scenes->GetScene(0)->Layers[1]->Enabled, 0);
  EXPECT_EQ(scenes->UsedScenes, (std::vector<int32_t>{0, 2}));

  // Motions follow the slot rule too: slot 1 is null but counted, so "boom.qmo" stays at 2.
  EXPECT_EQ(mgr->GetMotionCount(), 3);
  EXPECT_EQ(mgr->GetMotion(1), nullptr);
  ASSERT_NE(mgr->GetMotion(2), nullptr);
  EXPECT_EQ(mgr->GetMotion(2)->Name, "boom.qmo");
  ASSERT_NE(GetSpriteMgr()->GetSprite(2), nullptr);
  EXPECT_EQ(GetSpriteMgr()->GetSprite(2)->m_LayerName, "logo");
  EXPECT_EQ(GetSpriteMgr()->GetSprite(1), nullptr);
  EXPECT_NE(GetSpriteMgr()->GetSprite(3), nullptr);  // equal definitions are not merged
  EXPECT_EQ(GetSoundTable()->GetCount(), 3);
  EXPECT_EQ(GetStgData()->ToolName[0], "tool0");
  EmptyTables();
}

}  // namespace
