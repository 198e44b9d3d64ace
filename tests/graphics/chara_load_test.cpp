// The chara manager's load machines over a real file manager and the
// recording device.
#include <thread>

#include "platform/gpu_texture.h"
#include "platform/gpu_vertex.h"
#include "tests/graphics/chara_fixture.h"

namespace {

using charatest::CharaTest;

class LoadTest : public CharaTest {};

TEST_F(LoadTest, LoadsAModelIntoItsSlotAndGivesTheCharaItsSkeleton) {
  WriteModel("ship.qob", tools::MakeDemoModel("ship"));
  const int32_t slot = MakeChara({"ship.qob"});
  DX9_CChara* c = mgr->GetChara(slot);
  DX9_CModel* placeholder = c->Models[0];
  EXPECT_TRUE(mgr->ReloadChara(slot));
  EXPECT_TRUE(mgr->IsModelLoading());
  RunLoads();

  DX9_CModel* m = c->Models[0];
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m, placeholder);
  EXPECT_TRUE(m->IsLoaded());
  EXPECT_EQ(c->GetBoneNum(), 2);
  EXPECT_EQ(c->GetBoneIndex("ship_bone1"), 1);
  EXPECT_NE(m->Textures[0]->Texture, nullptr);
  EXPECT_EQ(m->Materials[0].Texture, m->Textures[0]->Texture);
  EXPECT_EQ(m->Materials[0].ToonTexture, m->Textures[1]->Texture);
  EXPECT_EQ(m->Materials[0].ShadingType, 5);
  EXPECT_EQ(m->Materials[1].ShadingType, 1);
  for (auto* part : m->Meshes[0]->Parts) EXPECT_NE(part->VertexBuffer, nullptr);
  EXPECT_FLOAT_EQ(c->BoundMin[0], -3.0f);
  EXPECT_GT(c->BoundRadius, 1.5f);
  EXPECT_TRUE(boxes.Entries().empty());

  // Loaded already: a second request reads nothing and keeps the object.
  WriteModel("ship.qob", [] {
    auto s = tools::MakeDemoModel("ship");
    s.magic = "QOB02";  // would show "0160" if it were read
    return s;
  }());
  mgr->RequestModel("ship.qob", slot, 0);
  RunLoads();
  EXPECT_EQ(c->Models[0], m);
  EXPECT_TRUE(boxes.Entries().empty());
  EXPECT_FALSE(mgr->ReloadChara(slot) == false);
  EXPECT_EQ(mgr->LoadCount, 0);  // nothing left to load

  // Unloading keeps names; the next load reads the file again (now old).
  c->UnloadModels();
  mgr->ReloadChara(slot);
  RunLoads();
  EXPECT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(c->Models[0]->Bones.size(), 0u);  // the empty model, attached to a chara without bones
}

TEST_F(LoadTest, ShadingTypes) {
  struct Case {
    const char* type;
    const char* texture;
    float tint[3];
    const char* shadow;
    int32_t expected;
  } cases[] = {
      {"lambert", "t", {1, 1, 1}, "", 1},          {"lambert", "t", {1, 1, 0.999f}, "", 2},
      {"lambert", "", {1, 1, 1}, "", 3},           {"lambert", "", {0, 0, 0}, "", 3},
      {"cgfxShader", "t", {}, "ShadowOff", 5},     {"cgfxShader", "t", {}, "ShadowOn", 5},
      {"cgfxShader", "t", {}, "", 4},              {"cgfxShader", "t", {}, "shadowon", 4},
      {"Lambert", "t", {1, 1, 1}, "", 0},          {"phong", "t", {1, 1, 1}, "", 0},
  };
  for (const auto& c : cases) {
    DX9_CMaterial m;
    m.Type = c.type;
    m.TextureName = c.texture;
    for (int i = 0; i < 3; ++i) m.Tint[i] = c.tint[i];
    m.ShadowOption = c.shadow;
    EXPECT_EQ(DecideShadingType(m), c.expected) << c.type << " " << c.texture << " " << c.shadow;
  }
}

TEST_F(LoadTest, SecondModelWithOtherBoneCountIsRefused) {
  WriteModel("ship.qob", tools::MakeDemoModel("ship"));
  WriteModel("enemy.qob", tools::MakeDemoModel("enemy"));
  const int32_t slot = MakeChara({"ship.qob", "enemy.qob"});
  mgr->ReloadChara(slot);
  RunLoads();
  DX9_CChara* c = mgr->GetChara(slot);
  EXPECT_EQ(c->GetBoneNum(), 2);
  EXPECT_TRUE(c->Models[0]->IsLoaded());
  EXPECT_FALSE(c->Models[1]->IsLoaded());  // the not-loaded model stays
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"0104: モデルを追加できません。ボーン構造の不一致 'enemy.qob'"});

  // A skeleton larger than a chip's bone matrices is refused up front.
  boxes.Clear();
  auto big = tools::MakeDemoModel("shot");
  big.bones.resize(kMaxCharaBones + 1, big.bones[0]);
  WriteModel("big.qob", big);
  const int32_t s2 = MakeChara({"big.qob"});
  mgr->ReloadChara(s2);
  RunLoads();
  EXPECT_EQ(mgr->GetChara(s2)->GetBoneNum(), 0);
  EXPECT_EQ(BoxTexts().size(), 1u);
}

TEST_F(LoadTest, MissingFileAndErasedOrDeletedCharas) {
  const int32_t slot = MakeChara({"none.qob"});
  mgr->ReloadChara(slot);
  mgr->ReloadChara(99);  // a free slot queues nothing
  EXPECT_EQ(mgr->LoadCount, 1);
  RunLoads();
  EXPECT_FALSE(mgr->GetChara(slot)->Models[0]->IsLoaded());
  EXPECT_TRUE(boxes.Entries().empty());

  // 'E' erases.
  mgr->RequestEraseChara(slot);
  RunLoads();
  EXPECT_EQ(mgr->GetChara(slot), nullptr);

  // A chara deleted mid-load, its slot taken by a new one: the model is dropped.
  WriteModel("ship.qob", tools::MakeDemoModel("ship"));
  const int32_t s2 = MakeChara({"ship.qob"});
  mgr->ReloadChara(s2);
  // The file comes from a loader thread: wait for it in real time (a busy
  // machine can take a while), bounded against a hang.
  for (const long long end = bwtest::NowMs() + bwtest::kHangMs;
       bwtest::NowMs() < end && mgr->LoadState != 6;) {
    mgr->LoadState = mgr->ExecLoadReq();
    if (mgr->LoadState != 6) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(mgr->LoadState, 6);
  mgr->DeleteChara(s2);
  ASSERT_EQ(MakeChara({"ship.qob"}), s2);
  RunLoads();
  EXPECT_FALSE(mgr->GetChara(s2)->Models[0]->IsLoaded());
  EXPECT_EQ(mgr->GetChara(s2)->GetBoneNum(), 0);
}

// What a test stepping time by hand waits for before the next load step:
// a file still being read or a parse still at work, but never a parse that
// waits for the main thread to show its box (that wait would never end).
// Once nothing is waited on, a step waiting on a thread moves on.
TEST_F(LoadTest, WaitingOnWorkersUntilTheirWorkIsDone) {
  WriteModel("ship.qob", tools::MakeDemoModel("ship"));
  auto old = tools::MakeDemoModel("ship");
  old.magic = "QOB02";  // refused by the parse thread, with a box
  WriteModel("old.qob", old);
  WriteMotion("walk.qmo", tools::MakeDemoMotion("ship", 40));
  const int32_t ship = MakeChara({"ship.qob"}), refused = MakeChara({"old.qob"});
  mgr->ReloadChara(refused);
  mgr->ReloadChara(ship);
  mgr->RequestMotion("walk.qmo");
  EXPECT_FALSE(mgr->IsWaitingOnWorker());  // queued, nothing asked of a thread yet
  for (int i = 0; i < 1000 && (mgr->IsModelLoading() || mgr->IsMotionLoading()); ++i) {
    for (const long long end = bwtest::NowMs() + bwtest::kHangMs; bwtest::NowMs() < end && mgr->IsWaitingOnWorker();)
      plat::SleepRealMs(1);
    ASSERT_FALSE(mgr->IsWaitingOnWorker()) << "model " << mgr->LoadState << ", motion " << mgr->MotionState;
    const int32_t model = mgr->LoadState, motion = mgr->MotionState;
    const size_t boxes = BoxTexts().size();
    mgr->LoadState = mgr->ExecLoadReq();
    mgr->MotionState = mgr->MotionLoadStep();
    // A parse that had a box to show goes on after it: that step may find it not done yet.
    if (model == 3 || (model == 5 && BoxTexts().size() == boxes)) EXPECT_NE(mgr->LoadState, model);
    if (motion == 3 || motion == 5) EXPECT_NE(mgr->MotionState, motion);
  }
  EXPECT_FALSE(mgr->IsModelLoading());
  EXPECT_FALSE(mgr->IsMotionLoading());
  EXPECT_TRUE(mgr->GetChara(ship)->Models[0]->IsLoaded());
  EXPECT_EQ(mgr->FindMotion("walk.qmo")->GetFrameCount(), 40);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0].substr(0, 4), "0160");
}

TEST_F(LoadTest, QueuesAreFirstInFirstOutAndBounded) {
  for (int i = 0; i < 10; ++i) mgr->RequestModel("m" + std::to_string(i), i, -1);
  for (int i = 0; i < 10; ++i) {
    mgr->PopLoadReq();
    EXPECT_EQ(GetCurrentCharaLoadReq()->Name, "m" + std::to_string(i));
    EXPECT_EQ(GetCurrentCharaLoadReq()->Path, "ArcFiles\\STGData\\model\\m" + std::to_string(i));
  }
  EXPECT_EQ(mgr->LoadCount, 0);
  for (int i = 0; i < kModelQueueSize; ++i) mgr->RequestModel("x", 0, -1);
  ReqCharaLoad extra;
  extra.Kind = 'M';
  EXPECT_FALSE(mgr->PushLoadReq(extra));
  EXPECT_EQ(mgr->LoadCount, kModelQueueSize);
  for (int i = 0; i < kMotionQueueSize; ++i) mgr->RequestMotion("y");
  EXPECT_FALSE(mgr->PushMotionReq(ReqMotionLoad{}));
}

TEST_F(LoadTest, Motions) {
  WriteMotion("walk.qmo", tools::MakeDemoMotion("ship", 5));
  // Unknown name: a motion in the first free slot.
  mgr->AppendMotion(new DX9_CMotion("other"));
  mgr->AppendMotion(nullptr);
  mgr->RequestMotion("walk.qmo");
  RunLoads();
  ASSERT_NE(mgr->GetMotion(1), nullptr);
  EXPECT_EQ(mgr->GetMotion(1)->Name, "walk.qmo");
  EXPECT_EQ(mgr->GetMotion(1)->GetFrameCount(), 5);

  // Already loaded: no file is read even when it has gone.
  plat::RemoveFile(folder.path() + "/ArcFiles/STGData/motion/walk.qmo");
  mgr->RequestMotion("walk.qmo");
  RunLoads();
  EXPECT_TRUE(boxes.Entries().empty());

  // Missing: "0151" with the path, nothing created.
  mgr->RequestMotion("gone.qmo");
  RunLoads();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"0151: モーションファイル読込失敗 'ArcFiles\\STGData\\motion\\gone.qmo'"});
  EXPECT_EQ(mgr->FindMotion("gone.qmo"), nullptr);

  // A named motion without frames is filled in place.
  WriteMotion("named.qmo", tools::MakeDemoMotion("enemy", 2));
  const int32_t named = mgr->AppendMotion(new DX9_CMotion("named.qmo"));
  mgr->RequestMotion("named.qmo");
  RunLoads();
  EXPECT_EQ(mgr->GetMotion(named)->GetFrameCount(), 2);

  // Deleting the motion being parsed waits for its job.
  WriteMotion("late.qmo", tools::MakeDemoMotion("enemy", 50));
  const int32_t late = mgr->AppendMotion(new DX9_CMotion("late.qmo"));
  mgr->RequestMotion("late.qmo");
  for (const long long end = bwtest::NowMs() + bwtest::kHangMs; bwtest::NowMs() < end && mgr->MotionState != 5;) {
    mgr->MotionState = mgr->MotionLoadStep();
    if (mgr->MotionState == 3) plat::SleepMs(1);
  }
  ASSERT_EQ(mgr->MotionState, 5);
  EXPECT_TRUE(mgr->DeleteMotion(late));
  EXPECT_EQ(mgr->MotionState, 0);
  EXPECT_FALSE(mgr->IsMotionLoading());
}

}  // namespace

namespace {

class EffectLoadTest : public charatest::CharaTest {};

TEST_F(EffectLoadTest, MissingBrokenAndGoodEffectFiles) {
  const char* path = "ArcFiles\\STGData\\system\\FxModel.fx";
  EffectHolder holder;
  holder.FileMgr = files.get();
  holder.Device = device.get();
  EXPECT_EQ(holder.LoadEffect(path), nullptr);
  // Each message says why on its second line.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"シェーダファイルの読込に失敗しました\n"
                                                 "ArcFiles\\STGData\\system\\FxModel.fx: not found "
                                                 "(neither in an archive nor as a file)"});

  boxes.Clear();
  const std::string broken = "bwfx 1\nparam World matrix\ntechnique TechChara\npass 0\nvertex\n";
  ASSERT_TRUE(folder.Write("ArcFiles/STGData/system/FxModel.fx", broken));
  EXPECT_EQ(holder.LoadEffect(path), nullptr);
  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{"Error!! : Shader Compile Error( ArcFiles\\STGData\\system\\FxModel.fx )\n"
                                     "line 5: code without end"});

  boxes.Clear();
  const std::string good = charatest::SourceAsset("FxModel.fx");
  ASSERT_TRUE(folder.Write("ArcFiles/STGData/system/FxModel.fx", good));
  gpu::Effect* e = holder.LoadEffect(path);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(boxes.Entries().empty());
  EffectHandles h;
  EXPECT_TRUE(GetEffectHandles(e, &h));
  for (int i = 0; i < kFxHandleCount; ++i) EXPECT_NE(h[i], 0u) << kEffectHandleNames[i];
  for (uint32_t pass : {0u, 1u, 2u, 4u, 5u, 6u}) {
    e->SetTechnique(h[kFxTechChara]);
    EXPECT_TRUE(e->HasPass(pass)) << pass;
  }
  gpu::ReleaseEffect(e);
}

}  // namespace
