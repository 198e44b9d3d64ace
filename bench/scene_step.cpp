// One scene step with 2000 chips in view, and hit detection of 4096 spheres
// spread out and stacked on one point. "budget" is the share of a 16.7 ms
// frame one step takes.
#include <benchmark/benchmark.h>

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

namespace {

class IdleAct : public GameAct_Base {
 public:
  void MakeParamList() override {}
  bool Action(Chip* c) override {
    ++c->Counter;
    return true;
  }
  bool AfterAction(Chip*) override { return true; }
};

void SetBudget(benchmark::State& state) {
  state.counters["budget"] = benchmark::Counter(double(state.iterations()) * 0.0167,
                                                benchmark::Counter::kIsRate |
                                                    benchmark::Counter::kInvert);
}

// Charas of three bones, two of them hit spheres.
int32_t MakeChara(DX9_CCharaMgr* mgr, int32_t attr) {
  const int32_t idx = mgr->NewChara();
  DX9_CChara* c = mgr->GetChara(idx);
  c->Bones.resize(3);
  c->Bones[1].Parent = 0;
  c->Bones[2].Parent = 1;
  plat::MatrixTranslation(&c->Bones[1].Pose, 0.2f, 0, 0);
  plat::MatrixTranslation(&c->Bones[2].Pose, 0.2f, 0, 0);
  c->Bones[0].HitRadius = 0.1f;
  c->Bones[2].HitRadius = 0.05f;
  c->BoundRadius = 0.5f;
  c->GameFlag[3] = true;
  c->GameInt[0] = attr;
  return idx;
}

struct SceneBench {
  SceneBench() {
    mgr = std::make_unique<DX9_CCharaMgr>();
    record = std::make_unique<PlayRecord>();
    hits = std::make_unique<HitCheckWork>();
    camera.Init(1280, 720);
    auto* act = new IdleAct();
    act->m_PlayRecord = record.get();
    act->m_CharaMgr = mgr.get();
    classes.Classes.push_back(act);
    rt = {record.get(), mgr.get(), nullptr, nullptr, hits.get(), &classes, &scenes, &camera};
    std::vector<int32_t> charas;
    for (int i = 0; i < 16; ++i) charas.push_back(MakeChara(mgr.get(), i % 5));
    STG_Scene* scene = scenes.GetScene(scenes.AddScene("bench", false));
    scene->AddLayer("chips", true);
    record->CurScene = scene;
    // Placed chips, then play chips, all inside the picture.
    uint32_t seed = 1;
    auto next = [&] {
      seed = seed * 1664525u + 1013904223u;
      return float(seed >> 8) / float(1u << 24);
    };
    for (int i = 0; i < 1000; ++i) {
      plat::Matrix m;
      plat::MatrixTranslation(&m, next() * 24 - 12, next() * 14 - 7, 0);
      scene->Layers[0]->AddChip(Chip::Create(mgr.get(), charas[i % charas.size()], m));
    }
    Scene_Start(rt, nullptr);
    for (int i = 0; i < 1000; ++i) {
      plat::Matrix m;
      plat::MatrixTranslation(&m, next() * 24 - 12, next() * 14 - 7, 0);
      act->CreateChip(charas[(i * 7) % charas.size()], nullptr, m);
    }
  }
  ~SceneBench() {
    record->DeleteActChips();
    scenes.DeleteAll();
  }
  std::unique_ptr<DX9_CCharaMgr> mgr;
  std::unique_ptr<PlayRecord> record;
  std::unique_ptr<HitCheckWork> hits;
  DX9_CCamera camera;
  ActClassList classes;
  STG_SceneList scenes;
  SceneRuntime rt;
};

void BM_SceneStep2000Chips(benchmark::State& state) {
  SceneBench b;
  Scene_Update(b.rt);
  if (b.record->DrawChipList.size() != 2000) state.SkipWithError("chips out of view");
  for (auto _ : state) {
    b.mgr->ClearReqChara();
    benchmark::DoNotOptimize(Scene_Update(b.rt));
  }
  state.counters["spheres"] = double(b.hits->SphereCount);
  SetBudget(state);
}
BENCHMARK(BM_SceneStep2000Chips)->Unit(benchmark::kMillisecond);

// 4096 one-bone chips of 64 charas: spread over the field, or all on one
// point (every key equal, every pair of different charas touching).
void HitBench(benchmark::State& state, bool stacked) {
  auto mgr = std::make_unique<DX9_CCharaMgr>();
  auto hits = std::make_unique<HitCheckWork>();
  std::vector<int32_t> charas;
  for (int i = 0; i < 64; ++i) {
    const int32_t idx = mgr->NewChara();
    DX9_CChara* c = mgr->GetChara(idx);
    c->Bones.resize(1);
    c->Bones[0].HitRadius = 0.1f;
    c->GameFlag[3] = true;
    charas.push_back(idx);
  }
  std::vector<std::unique_ptr<Chip>> owned;
  std::vector<Chip*> list;
  for (int i = 0; i < HitCheckWork::kMaxSpheres; ++i) {
    plat::Matrix m;
    if (!stacked) plat::MatrixTranslation(&m, float(i % 64) * 0.37f - 12, float(i / 64) * 0.21f - 7, 0);
    owned.emplace_back(Chip::Create(mgr.get(), charas[i % 64], m));
    list.push_back(owned.back().get());
  }
  for (auto _ : state) HitCheck_Update(hits.get(), list);
  state.counters["spheres"] = double(hits->SphereCount);
  SetBudget(state);
}

void BM_HitCheck4096Spread(benchmark::State& state) { HitBench(state, false); }
void BM_HitCheck4096Stacked(benchmark::State& state) { HitBench(state, true); }
BENCHMARK(BM_HitCheck4096Spread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HitCheck4096Stacked)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
