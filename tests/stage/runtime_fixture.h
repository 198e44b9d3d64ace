// In-memory charas, chips and a scene runtime for the stage tests.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "game/play_record.h"
#include "graphics/camera.h"
#include "graphics/chara.h"
#include "graphics/chara_mgr.h"
#include "stage/act_base.h"
#include "stage/chip.h"
#include "stage/hit_check.h"
#include "stage/scene.h"
#include "stage/scene_update.h"

// What MakeChara copies into a new chara. The defaults give one bone of radius 1 that takes part
// in the hit check.
struct CharaShape {
  std::vector<float> hitRadii{1.0f};  // one bone per entry, at the chara's origin
  float boundRadius = 1.0f;
  // Slot 3 admits the chara to the hit check; the tests also use 1 for undrawn and 2 for not
  // carried along by the scroll. Assigning a new list replaces the default, so {2} drops slot 3
  // too.
  std::vector<int> flags{3};           // GameFlag slots set
  int32_t attr = 0;                    // GameInt 0
  int32_t motionRate = 60;             // GameInt 1
  int32_t attack = 0;                  // GameInt 3
  int32_t score = 0;                   // GameInt 4
  // Index into classes, where SetUp puts the ScriptedAct at 0.
  int32_t classIndex = 0;
};

// An actor class whose behaviour the test supplies.
class ScriptedAct : public ActSTG_Base {
 public:
  // An empty function is skipped. The return value is true either way, so a callback can influence
  // the frame just through the chip and what it captures.
  std::function<void(Chip*)> onAction, onAfter;
  void MakeParamList() override {}
  bool Action(Chip* c) override {
    if (onAction) onAction(c);
    return true;
  }
  bool AfterAction(Chip* c) override {
    if (onAfter) onAfter(c);
    return true;
  }
};

class RuntimeFixture : public ::testing::Test {
 protected:
  // act and rt get the same record, manager and hit work, so a chip created through act is seen by
  // an update run on rt.
  void SetUp() override {
    mgr = std::make_unique<DX9_CCharaMgr>();
    record = std::make_unique<PlayRecord>();
    hits = std::make_unique<HitCheckWork>();
    camera.Init(1280, 720);
    act = new ScriptedAct();
    act->m_PlayRecord = record.get();
    act->m_CharaMgr = mgr.get();
    act->m_HitCheck = hits.get();
    act->m_SoundTable = nullptr;
    classes.Classes.push_back(act);
    rt.Record = record.get();
    rt.Charas = mgr.get();
    rt.Hits = hits.get();
    rt.Classes = &classes;
    rt.Scenes = &scenes;
    rt.Camera = &camera;
  }
  // The draw and game lists hold plain pointers to chips that the calls above them delete, so they
  // are emptied before the record itself goes.
  void TearDown() override {
    scenes.DeleteAll();
    record->DeleteActChips();
    record->DrawChipList.clear();
    record->GameChipList.clear();
  }

  int32_t MakeChara(const CharaShape& shape) {
    const int32_t idx = mgr->NewChara();
    DX9_CChara* c = mgr->GetChara(idx);
    c->Bones.resize(shape.hitRadii.size());
    // An entry of 0 still makes a bone and a hit record, but no sphere.
    for (size_t b = 0; b < shape.hitRadii.size(); ++b) c->Bones[b].HitRadius = shape.hitRadii[b];
    c->BoundRadius = shape.boundRadius;
    for (int f : shape.flags) c->GameFlag[f] = true;
    c->GameInt[0] = shape.attr;
    c->GameInt[1] = shape.motionRate;
    c->GameInt[3] = shape.attack;
    c->GameInt[4] = shape.score;
    c->ClassIndex = shape.classIndex;
    return idx;
  }

  static plat::Matrix At(float x, float y, float z = 0.0f) {
    plat::Matrix m;
    plat::MatrixTranslation(&m, x, y, z);
    return m;
  }

  // The fixture owns the chip. The returned pointer stays valid when chips grows, since growth
  // moves the unique_ptr and not the chip.
  Chip* MakeChip(int32_t chara, float x, float y, float z = 0.0f) {
    chips.emplace_back(Chip::Create(mgr.get(), chara, At(x, y, z)));
    return chips.back().get();
  }

  // A placed chip on a layer of the scene.
  Chip* Place(STG_Scene* scene, int layer, int32_t chara, float x, float y) {
    // The layer owns this chip, so it must not go into chips as well or it would be deleted twice.
    Chip* c = Chip::Create(mgr.get(), chara, At(x, y));
    scene->Layers[layer]->AddChip(c);
    return c;
  }

  // A scene with one layer per entry of layers, selected as current.
  STG_Scene* MakeScene(int layers) {
    const int32_t idx = scenes.AddScene("scene", false);
    STG_Scene* s = scenes.GetScene(idx);
    for (int i = 0; i < layers; ++i) s->AddLayer("layer", true);
    record->CurScene = s;
    return s;
  }

  // Members are destroyed in reverse order, so the loose chips go first and the manager they were
  // created with goes last.
  std::unique_ptr<DX9_CCharaMgr> mgr;
  std::unique_ptr<PlayRecord> record;
  std::unique_ptr<HitCheckWork> hits;
  DX9_CCamera camera;
  ScriptedAct* act = nullptr;  // owned by classes
  ActClassList classes;
  STG_SceneList scenes;
  SceneRuntime rt;
  std::vector<std::unique_ptr<Chip>> chips;  // loose chips of a test
};
