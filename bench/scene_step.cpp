// One scene step with 500 to 8000 chips in view, the same with 64 homing
// shots looking for the nearest of a few targets among them, and the hit check's sort
// and sweep of 1k to 16k spheres spread out, clustered, stacked on one
// point, and one chara's spheres stacked on one point, next to the form they replaced (tests/stage/hit_check_reference.h).
// "budget" is the share of a 16.7 ms frame one step takes; "s_per" is the
// cost per chip or sphere, whose trend over the sizes shows the growth.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/play_record.h"
#include "graphics/camera.h"
#include "graphics/chara.h"
#include "graphics/chara_mgr.h"
#include "stage/act_base.h"
#include "stage/act_services.h"
#include "stage/chip.h"
#include "stage/hit_check.h"
#include "stage/scene.h"
#include "stage/scene_update.h"
#include "tests/stage/hit_check_reference.h"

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

// A fixed linear congruential sequence of floats in [0, 1), so every run
// lays out the same chips.
struct Uniform {
  uint32_t seed;
  float operator()() {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24);
  }
};

struct SceneBench {
  explicit SceneBench(int chips) {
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
    Uniform next{1};
    for (int i = 0; i < chips / 2; ++i) {
      plat::Matrix m;
      plat::MatrixTranslation(&m, next() * 24 - 12, next() * 14 - 7, 0);
      scene->Layers[0]->AddChip(Chip::Create(mgr.get(), charas[i % charas.size()], m));
    }
    Scene_Start(rt, nullptr);
    for (int i = 0; i < chips - chips / 2; ++i) {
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

void BM_SceneStep(benchmark::State& state) {
  const int chips = int(state.range(0));
  SceneBench b(chips);
  Scene_Update(b.rt);
  if (b.record->DrawChipList.size() != size_t(chips)) state.SkipWithError("chips out of view");
  for (auto _ : state) {
    b.mgr->ClearReqChara();
    benchmark::DoNotOptimize(Scene_Update(b.rt));
  }
  state.counters["spheres"] = double(b.hits->SphereCount);
  state.counters["s_per"] = benchmark::Counter(double(state.iterations()) * chips,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  SetBudget(state);
}
BENCHMARK(BM_SceneStep)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

// Each frame it turns to the nearest chip of attr 3 and takes a small step.
class HomingAct : public GameAct_Base {
 public:
  void MakeParamList() override {}
  bool Action(Chip* c) override {
    const Chip* t = FindNearestChip(3, c);
    if (!t) t = FindNearestChip(3, nullptr);
    if (t) {
      const float d = GetDistance3D(t->Pos(), c->Pos());
      if (d > 0.0f) {
        c->World.m[3][0] += (t->X() - c->X()) / d * 0.01f;
        c->World.m[3][1] += (t->Y() - c->Y()) / d * 0.01f;
      }
    }
    return true;
  }
  bool AfterAction(Chip*) override { return true; }
};

// 64 homing shots (attr 2), 16 targets (attr 3) and plain bullets of 14
// charas of attrs 0, 1 and 4 up to n chips, spread over the list, without
// the hit check, so the figure is the chips' actions.
void BM_HomingStep(benchmark::State& state) {
  const int n = int(state.range(0));
  auto mgr = std::make_unique<DX9_CCharaMgr>();
  auto record = std::make_unique<PlayRecord>();
  DX9_CCamera camera;
  camera.Init(1280, 720);
  ActClassList classes;
  STG_SceneList scenes;
  for (GameAct_Base* a : {static_cast<GameAct_Base*>(new IdleAct()),
                          static_cast<GameAct_Base*>(new HomingAct())}) {
    a->m_PlayRecord = record.get();
    a->m_CharaMgr = mgr.get();
    classes.Classes.push_back(a);
  }
  SceneRuntime rt{record.get(), mgr.get(), nullptr, nullptr, nullptr, &classes, &scenes, &camera};
  const int32_t homing = MakeChara(mgr.get(), 2);
  mgr->GetChara(homing)->ClassIndex = 1;
  const int32_t target = MakeChara(mgr.get(), 3);
  std::vector<int32_t> bullets;
  for (int i = 0; i < 14; ++i) bullets.push_back(MakeChara(mgr.get(), (i % 3 == 2) ? 4 : i % 3));
  STG_Scene* scene = scenes.GetScene(scenes.AddScene("bench", false));
  scene->AddLayer("chips", true);
  record->CurScene = scene;
  Uniform next{7};
  std::vector<int32_t> order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[size_t(i)] = bullets[size_t(i) % bullets.size()];
  for (int k = 0; k < 64; ++k) order[size_t(k * n / 64)] = homing;
  for (int k = 0; k < 16; ++k) order[size_t(k * n / 16 + 1)] = target;
  // Half placed, half play chips (of which there may be only 4096).
  auto at = [&] {
    plat::Matrix m;
    plat::MatrixTranslation(&m, next() * 24 - 12, next() * 14 - 7, 0);
    return m;
  };
  for (int i = 0; i < n / 2; ++i) scene->Layers[0]->AddChip(Chip::Create(mgr.get(), order[size_t(i)], at()));
  Scene_Start(rt, nullptr);
  for (int i = n / 2; i < n; ++i) classes.Classes[0]->CreateChip(order[size_t(i)], nullptr, at());
  Scene_Update(rt);
  if (record->DrawChipList.size() != size_t(n)) state.SkipWithError("chips out of view");
  for (auto _ : state) {
    mgr->ClearReqChara();
    benchmark::DoNotOptimize(Scene_Update(rt));
  }
  state.counters["s_per"] = benchmark::Counter(double(state.iterations()) * n,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  SetBudget(state);
  record->DeleteActChips();
  scenes.DeleteAll();
}
BENCHMARK(BM_HomingStep)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

// One-bone chips of 64 charas over a field that grows with their number
// (the same density at every size), crowded into clusters of 64, or all on
// one point (every key equal, every pair of different charas touching), or
// one chara's chips all on one point (a burst: no pair may hit).
enum class Layout { Spread, Clustered, Stacked, OneChara };

struct SphereSet {
  std::vector<Chip> chips;
  std::vector<DX9_CChara*> slots = std::vector<DX9_CChara*>(64);
  std::vector<HitRecord> records;
  std::vector<HitSphere> spheres;
  std::vector<HitKey> keys;

  SphereSet(int n, Layout layout) : chips(size_t(n)), records(size_t(n)), spheres(size_t(n)) {
    Uniform next{99};
    const float side = std::sqrt(float(n) / 4096.0f);  // the field grows with n: same density
    for (int i = 0; i < n; ++i) {
      HitSphere& s = spheres[size_t(i)];
      s.Chip_ = &chips[size_t(i)];
      s.Slot = &slots[size_t(i % 64)];
      s.Record = &records[size_t(i)];
      s.R = 0.1f;
      if (layout == Layout::Spread) {
        s.X = (next() * 24 - 12) * side;
        s.Y = (next() * 14 - 7) * side;
      } else if (layout == Layout::Clustered) {
        // Clusters of 64 (a volley, a swarm): within 0.6 of their centre.
        const int c = i / 64;
        uint32_t h = uint32_t(c) * 2654435761u;
        s.X = (float(h >> 8 & 0xFFFF) / 65536.0f * 24 - 12) * side + next() * 0.6f;
        s.Y = (float(h >> 20 & 0xFFF) / 4096.0f * 14 - 7) * side + next() * 0.6f;
        s.Slot = &slots[size_t(next() * 63.99f)];
      } else if (layout == Layout::OneChara) {
        s.Slot = &slots[0];
      }
    }
  }
  void Reset() {
    keys.clear();
    for (HitSphere& s : spheres) {
      s.Count = 0;
      keys.push_back({s.X - s.R, &s, 1});
      keys.push_back({s.X + s.R, &s, 0});
    }
  }
};

void HitBench(benchmark::State& state, Layout layout, bool reference) {
  const int n = int(state.range(0));
  SphereSet set(n, layout);
  int64_t hits = 0;
  for (auto _ : state) {
    state.PauseTiming();
    set.Reset();
    state.ResumeTiming();
    if (reference)
      hitref::RefSweep(set.keys.data(), int32_t(set.keys.size()));
    else
      HitCheck_Sweep(set.spheres.data(), n, set.keys.data(), int32_t(set.keys.size()));
  }
  for (const HitSphere& s : set.spheres) hits += s.Count;
  state.counters["hits"] = double(hits);
  state.counters["s_per"] = benchmark::Counter(double(state.iterations()) * n,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  SetBudget(state);
}

void BM_HitSpread(benchmark::State& s) { HitBench(s, Layout::Spread, false); }
void BM_HitClustered(benchmark::State& s) { HitBench(s, Layout::Clustered, false); }
void BM_HitStacked(benchmark::State& s) { HitBench(s, Layout::Stacked, false); }
void BM_HitOneChara(benchmark::State& s) { HitBench(s, Layout::OneChara, false); }
void BM_HitSpreadReference(benchmark::State& s) { HitBench(s, Layout::Spread, true); }
void BM_HitClusteredReference(benchmark::State& s) { HitBench(s, Layout::Clustered, true); }
void BM_HitStackedReference(benchmark::State& s) { HitBench(s, Layout::Stacked, true); }
#define BW_HIT_SIZES ->Arg(1024)->Arg(2048)->Arg(4096)->Arg(8192)->Arg(16384)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_HitSpread) BW_HIT_SIZES;
BENCHMARK(BM_HitClustered) BW_HIT_SIZES;
BENCHMARK(BM_HitStacked) BW_HIT_SIZES;
BENCHMARK(BM_HitOneChara) BW_HIT_SIZES;
BENCHMARK(BM_HitSpreadReference) BW_HIT_SIZES;
BENCHMARK(BM_HitClusteredReference) BW_HIT_SIZES;
BENCHMARK(BM_HitStackedReference) BW_HIT_SIZES;

// The whole hit step as the scene runs it: gathering from the chips,
// sorting, sweeping, at the sphere limit.
void BM_HitCheckUpdate4096(benchmark::State& state) {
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
  const bool stacked = state.range(0) != 0;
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
BENCHMARK(BM_HitCheckUpdate4096)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
