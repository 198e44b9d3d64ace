// A running scene of in-memory charas bound to the real command and effect
// classes, with a fake clock, a sound manager on the fake output and the
// sprite manager's request list.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actors/commands.h"
#include "actors/effects.h"
#include "framework/frame_timer.h"
#include "game/play_record.h"
#include "graphics/camera.h"
#include "graphics/chara.h"
#include "graphics/chara_mgr.h"
#include "graphics/sprite_mgr.h"
#include "sound/sound_fixtures.h"
#include "sound/sound_table.h"
#include "stage/act_base.h"
#include "stage/chara_param.h"
#include "stage/chip.h"
#include "stage/hit_check.h"
#include "stage/scene.h"
#include "stage/scene_update.h"

// Class indices of the classes under test.
enum ClassIx : int32_t {
  kNon = 0,
  kMove = 1,
  kRotate = 2,
  kScroll = 3,
  kCreate00 = 4,
  kCreate01 = 5,
  kCreate02 = 6,
  kMotionTest = 7,
  kMotionEffect = 8,
  kSpriteDraw = 9,
  kSoundPlay = 10,
  kSoundStop = 11,
  kSceneEnd = 12,
  kEffect00 = 18,
  kEffectChase = 19,
};

using Params = std::map<std::string, std::string>;

class CommandFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    camera.Init(1280, 720);
    classes.Classes.assign(kActClassCount, nullptr);
    Add<ActCom_Non>(kNon);
    Add<ActCom_Move>(kMove);
    Add<ActCom_Rotate>(kRotate);
    Add<ActCom_Scroll>(kScroll);
    Add<ActCom_Create_00>(kCreate00);
    Add<ActCom_Create_01>(kCreate01);
    Add<ActCom_Create_02>(kCreate02);
    Add<ActCom_MotionTest>(kMotionTest);
    Add<ActCom_MotionEffect>(kMotionEffect);
    Add<ActCom_SpriteDraw_00>(kSpriteDraw);
    Add<ActCom_SoundPlay>(kSoundPlay)->m_SoundTable = &table;
    Add<ActCom_SoundStop>(kSoundStop)->m_SoundTable = &table;
    Add<ActCom_SceneEnd>(kSceneEnd);
    Add<ActSTG_Effect_00>(kEffect00);
    Add<ActSTG_Effect_Chase>(kEffectChase);
    rt.Record = &record;
    rt.Charas = &mgr;
    rt.Sprites = &sprites;
    rt.Timer = &timer;
    rt.Hits = &hits;
    rt.Classes = &classes;
    rt.Scenes = &scenes;
    rt.Camera = &camera;
    const int32_t idx = scenes.AddScene("scene", false);
    scene = scenes.GetScene(idx);
    scene->AddLayer("layer", true);
    record.CurScene = scene;
  }
  void TearDown() override {
    scenes.DeleteAll();
    record.DeleteActChips();
    record.DrawChipList.clear();
    record.GameChipList.clear();
  }

  template <class T>
  T* Add(int32_t index) {
    T* obj = new T();
    obj->m_PlayRecord = &record;
    obj->m_CharaMgr = &mgr;
    obj->m_FrameTimer = &timer;
    obj->m_SpriteMgr = &sprites;
    obj->m_SoundMgr = &sound.mgr;
    obj->m_HitCheck = &hits;
    classes.Classes[size_t(index)] = obj;
    return obj;
  }

  // A chara of a class, its parameters the defaults with these values.
  int32_t MakeChara(int32_t classIndex, const Params& values = {}, int32_t motionRate = 60) {
    const int32_t idx = mgr.NewChara();
    DX9_CChara* c = mgr.GetChara(idx);
    c->Bones.resize(1);
    c->Bones[0].HitRadius = 1.0f;
    c->BoundRadius = 1.0f;
    c->GameInt[1] = motionRate;
    c->ClassIndex = classIndex;
    const ActParamDesc* d = classes[size_t(classIndex)]->Desc();
    c->ClassName = d->DisplayName;
    c->ParamValues = d->Defaults;
    for (size_t i = 0; i < d->Keys.size(); ++i) {
      auto it = values.find(d->Keys[i]);
      if (it != values.end()) c->ParamValues[i] = it->second;
    }
    EXPECT_TRUE(ConvCharaParam(c, &classes));
    return idx;
  }

  // A motion of n loaded frames (n < 0: its file not read yet).
  int32_t AddMotion(int frames) {
    auto* m = new DX9_CMotion("m");
    if (frames >= 0) m->Frames = std::make_unique<MotionFrameList>(size_t(frames));
    return mgr.AppendMotion(m);
  }

  static plat::Matrix At(float x, float y, float z = 0.0f) {
    plat::Matrix m;
    plat::MatrixTranslation(&m, x, y, z);
    return m;
  }

  Chip* Place(int32_t chara, const plat::Matrix& m) {
    Chip* c = Chip::Create(&mgr, chara, m);
    scene->Layers[0]->AddChip(c);
    return c;
  }
  Chip* Place(int32_t chara, float x = 0.0f, float y = 0.0f) { return Place(chara, At(x, y)); }

  // Removes every chip, placed and created, before the next Start.
  void ClearScene() {
    record.DrawChipList.clear();
    record.GameChipList.clear();
    record.DeleteActChips();
    scene->Layers[0]->Clear();
  }

  bool Start() { return Scene_Start(rt, nullptr); }
  // One frame of the scene, with this frame's sprite requests only.
  bool Step() {
    sprites.ClearReq();
    ++frame;
    return Scene_Update(rt);
  }

  GameAct_Base* Class(int32_t index) { return classes[size_t(index)]; }
  int32_t Created() const { return int32_t(record.ActChipList.size()); }

  // The class objects take the process sound manager, whose cache thread
  // sleeps through the clock: with the fake clock in place it would move the
  // time on by itself, so it is stopped before the clock is installed.
  struct QuietProcessSound {
    QuietProcessSound() { GetSoundMgr()->StopThreads(); }
  } quiet;
  ScopedFakeClock clock;
  FakeSoundMgr sound;
  SoundTable table{&sound.mgr};
  DX9_CCharaMgr mgr;
  PlayRecord record;
  HitCheckWork hits;
  FrameTimer timer;
  DX9_CSpriteMgr sprites;
  DX9_CCamera camera;
  ActClassList classes;
  STG_SceneList scenes;
  STG_Scene* scene = nullptr;
  SceneRuntime rt;
  int frame = 0;  // frames stepped since the test began
};
