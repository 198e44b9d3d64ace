// The actors over hostile stage data. The input decides a small stage: charas
// of any of the 46 classes with any parameter values (chara references
// among them, so creations chain), bones to hit with, motions with frames,
// sprites, and one scene of layers with placed chips. The stage writer makes
// the file, the loader reads it as the game does, and the scene runs a few
// hundred frames of update with scripted keys on the recorder backend. Every
// manager is emptied again after each input.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/frame_timer.h"
#include "framework/input.h"
#include "fuzz/fuzz_managers.h"
#include "game/play_record.h"
#include "actors/sequence.h"
#include "graphics/camera.h"
#include "graphics/chara.h"
#include "graphics/chara_mgr.h"
#include "graphics/sprite_mgr.h"
#include "platform/clock.h"
#include "platform/gpu.h"
#include "platform/input.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/window.h"
#include "stage/act_base.h"
#include "stage/chara_param.h"
#include "stage/hit_check.h"
#include "stage/scene.h"
#include "stage/scene_update.h"
#include "stage/stg_loader.h"
#include "stage/stg_math.h"
#include "tools/lib/fuzz_seeds.h"
#include "tools/lib/stg_writer.h"

namespace {

constexpr int kMaxCharas = 12;
constexpr int kFrames = 300;
// Chip frames (every chip of the scene, in view or not, in one frame) a run
// may take in all: a flood of chips ends the run early, so one input never
// takes long.
constexpr size_t kChipFrameBudget = 50000;
// Likewise the work that grows with the square of the chips: every chip may
// look through the chips in view (homing shots seek their nearest target),
// and the hit sweep tests spheres that overlap along X without hitting (one
// chara's shots piled up) pair by pair. Cheap in the game, slow under the
// sanitizers. A frame is not started when the chips now in play, each
// looking through all of them, would pass the budget: a burst of thousands
// of aimed shots costs its whole square in the one frame after it.
constexpr size_t kChipPairBudget = 4000000;
constexpr size_t kSweepBudget = 2000000;

class Quiet final : public plat::MsgBoxSink, public plat::DebugSink {
 public:
  plat::MsgBoxResult Show(std::string_view, std::string_view, plat::MsgBoxKind) override {
    return plat::MsgBoxResult::Ok;
  }
  void Write(std::string_view) override {}
};

// A test play starts nothing and has ended at once.
class NoProcesses final : public plat::ProcessService {
 public:
  bool StartBeside(const std::string&, int* id) override {
    if (id) *id = 1;
    return true;
  }
  bool PollEnded(int, int* exitCode) override {
    if (exitCode) *exitCode = 0;
    return true;
  }
  bool OpenFolder(const std::string&) override { return false; }
  int ReapOpeners(std::vector<std::string>*) override { return 0; }
};

Quiet g_quiet;
NoProcesses g_processes;
plat::FakeInput g_keys;
plat::FakeClock g_clock(100000);

std::string IntText(FuzzedDataProvider& in, int32_t charas) {
  switch (in.ConsumeIntegralInRange(0, 9)) {
    case 0: return "-1";
    case 1: return "0";
    case 2: return "1";
    case 3: return std::to_string(in.ConsumeIntegralInRange(0, charas + 1));  // a chara
    case 4: return std::to_string(in.ConsumeIntegralInRange(-5, 400));
    case 5: return "100000";
    case 6: return "2147483647";
    case 7: return "-2147483648";
    case 8: return "5.0";
    default: return std::to_string(in.ConsumeIntegral<int32_t>());
  }
}

std::string FloatText(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 11)) {
    case 0: return "0";
    case 1: return "0.5";
    case 2: return "-1";
    case 3: return "1e30";
    case 4: return "-1e30";
    case 5: return "nan";
    case 6: return "inf";
    case 7: return "1e-30";
    case 8: return "360";
    case 9: return "999";
    case 10: return "-0.5f";
    default: return std::to_string(in.ConsumeFloatingPointInRange(-1000.0f, 1000.0f));
  }
}

std::string ValueFor(FuzzedDataProvider& in, const std::string& key, int32_t charas) {
  const char kind = key.empty() ? 'X' : key[0];
  if (kind == 'I') return IntText(in, charas);
  if (kind == 'F') return FloatText(in);
  if (kind == 'A') {
    std::string list;
    for (int n = in.ConsumeIntegralInRange(0, 9); n > 0; --n) {
      if (!list.empty()) list += ',';
      list += IntText(in, charas);
    }
    return list;
  }
  return in.ConsumeRandomLengthString(24);
}

float Coord(FuzzedDataProvider& in, int range) {
  return float(in.ConsumeIntegralInRange(-range * 10, range * 10)) / 10.0f;
}

struct Extras {
  struct Bones {
    int count = 0;
    float radius = 0, bound = 0;
  };
  std::vector<Bones> bones;     // per chara
  std::vector<int> motionFrames;  // per motion slot
};

std::vector<uint8_t> MakeStage(FuzzedDataProvider& in, Extras* extras) {
  const ActClassList* classes = GetActClassList();
  const int32_t n = in.ConsumeIntegralInRange(1, kMaxCharas);
  std::vector<tools::StgCharaW> charas;
  for (int32_t i = 0; i < n; ++i) {
    tools::StgCharaW c;
    c.name = "C" + std::to_string(i);
    const GameAct_Base* cls = (*classes)[size_t(in.ConsumeIntegralInRange(0, kActClassCount - 1))];
    const ActParamDesc* desc = cls ? cls->Desc() : nullptr;
    c.className = desc ? desc->DisplayName : std::string();
    const uint32_t flags = in.ConsumeIntegral<uint32_t>();
    for (int f = 0; f < 32; ++f) c.flags[size_t(f)] = (flags >> f) & 1;
    c.ints[0] = in.ConsumeIntegralInRange(-1, 4);        // attribute
    c.ints[1] = in.PickValueInArray({0, 30, 60, 600});   // motion rate
    c.ints[2] = in.PickValueInArray({0, 1, 3, 1000, 2147483647});  // hit points
    c.ints[3] = in.PickValueInArray({0, 1, 5, -3, 2147483647});    // attack power
    c.ints[4] = in.PickValueInArray({0, 100, 2147483647});         // score
    if (desc) {
      for (const std::string& key : desc->Keys)
        if (in.ConsumeBool()) c.pairs.emplace_back(key, ValueFor(in, key, n));
    }
    charas.push_back(std::move(c));
    Extras::Bones b;
    b.count = in.ConsumeIntegralInRange(0, 3);
    b.radius = in.PickValueInArray({0.0f, 0.5f, 1.0f, 5.0f});
    b.bound = in.PickValueInArray({0.0f, 1.0f, 3.0f});
    extras->bones.push_back(b);
  }
  std::vector<std::string> motions;
  for (int m = in.ConsumeIntegralInRange(0, 3); m > 0; --m) {
    motions.push_back("m" + std::to_string(motions.size()));
    extras->motionFrames.push_back(in.ConsumeIntegralInRange(0, 40));
  }
  std::vector<tools::StgSpriteW> sprites;
  for (int s = in.ConsumeIntegralInRange(0, 3); s > 0; --s) sprites.push_back({"set.psd", "layer"});

  tools::StgSceneW scene;
  scene.name = "scene";
  tools::StgSceneLayersW layers;
  for (int l = in.ConsumeIntegralInRange(1, 3); l > 0; --l) {
    tools::StgLayerW layer;
    layer.name = "L";
    layer.enabled = in.ConsumeIntegralInRange(0, 7) != 0;
    for (int k = in.ConsumeIntegralInRange(0, 16); k > 0; --k) {
      tools::StgChipW chip;
      chip.chara = in.ConsumeIntegralInRange(-1, n);
      plat::MatrixRotationZ(&chip.start, Coord(in, 4));
      chip.start.m[3][0] = Coord(in, 20);
      chip.start.m[3][1] = Coord(in, 12);
      layer.chips.push_back(chip);
    }
    layers.layers.push_back(std::move(layer));
  }
  std::vector<int32_t> charaIds, motionIds, spriteIds;
  for (int32_t i = 0; i < n; ++i) charaIds.push_back(i);
  for (size_t i = 0; i < motions.size(); ++i) motionIds.push_back(int32_t(i));
  for (size_t i = 0; i < sprites.size(); ++i) spriteIds.push_back(int32_t(i));

  tools::StgWriter w;
  w.Header(8).Chara(charas).Motion(motions).Sprite(sprites).Scene(8, {scene}, {0});
  w.Layer({layers}).SceneIds("@CHARAID", {charaIds}).SceneIds("@MOTIONID", {motionIds});
  w.SceneIds("@SPRITEID", {spriteIds}).End();
  return w.Take();
}

// Bones to hit with and motions with frames, as loaded models would give.
void Dress(const Extras& extras) {
  DX9_CCharaMgr* mgr = GetCharaMgr();
  for (size_t i = 0; i < extras.bones.size(); ++i) {
    DX9_CChara* c = mgr->GetChara(int32_t(i));
    if (!c) continue;
    c->Bones.resize(size_t(extras.bones[i].count));
    for (size_t b = 0; b < c->Bones.size(); ++b) {
      c->Bones[b].HitRadius = extras.bones[i].radius;
      if (b > 0) c->Bones[b].Parent = int32_t(b) - 1;
    }
    c->BoundRadius = extras.bones[i].bound;
  }
  for (size_t m = 0; m < extras.motionFrames.size(); ++m) {
    if (DX9_CMotion* motion = mgr->GetMotion(int32_t(m)))
      motion->Frames = std::make_unique<MotionFrameList>(size_t(extras.motionFrames[m]));
  }
}

// The open spheres each opening sphere of the last sweep met: the most
// pairs it may have tested (the keys are left sorted).
size_t SweepSteps(const HitCheckWork* work) {
  size_t steps = 0, open = 0;
  for (int32_t k = 0; k < work->KeyCount; ++k) {
    if (work->Keys[k].IsStart) {
      steps += open++;
    } else if (open > 0) {
      --open;
    }
  }
  return steps;
}

// The keys of one frame from two bytes of input.
void SetKeys(uint16_t bits) {
  static const int kKeys[] = {plat::kVkLeft, plat::kVkRight, plat::kVkUp, plat::kVkDown,
                              'Z', 'X', 'C', 'S', 'A', plat::kVkSpace, plat::kVkEscape, 'Q'};
  for (size_t k = 0; k < sizeof kKeys / sizeof kKeys[0]; ++k) g_keys.SetKey(kKeys[k], (bits >> k) & 1);
}

tools::SeedList Seeds() {
  tools::SeedList seeds;
  uint32_t x = 12345;
  for (int s = 0; s < 24; ++s) {
    std::vector<uint8_t> bytes(size_t(256 + 160 * s));
    for (uint8_t& b : bytes) {
      x = x * 1664525u + 1013904223u;
      b = uint8_t(x >> 24);
    }
    seeds.push_back(std::move(bytes));
  }
  return seeds;
}

// Crash, timeout and out-of-memory files are written while an input runs,
// in the input's folder (below): their paths, the default (the current
// folder) included, are made absolute against the folder the target was
// started in. Everything else keeps its path: the target never leaves that
// folder between inputs, so libFuzzer's -fork and -jobs restart it by its
// own relative path and keep their logs there.
void AbsoluteArtifactPaths(int* argc, char*** argv) {
  static std::vector<std::string> texts;
  static std::vector<char*> args;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return;
  auto absolute = [&](const std::string& p) { return !p.empty() && p[0] == '/' ? p : std::string(cwd) + "/" + p; };
  bool given = false;
  for (int i = 0; i < *argc; ++i) {
    std::string a = (*argv)[i];
    for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path="}) {
      const std::string f = flag;
      if (i > 0 && a.rfind(f, 0) == 0) {
        a = f + absolute(a.substr(f.size()));
        given = true;
      }
    }
    texts.push_back(a);
  }
  if (!given) texts.push_back("-artifact_prefix=" + std::string(cwd) + "/");
  for (std::string& t : texts) args.push_back(t.data());
  args.push_back(nullptr);
  *argc = int(texts.size());
  *argv = args.data();
}

// The settings actor writes its hand-off file in the current folder: each
// input runs in a folder of this process's own, made at the first input
// (the -fork and -jobs parents run none) and removed at exit.
class InputFolder {
 public:
  InputFolder() {
    if (Folder() && g_home >= 0 && chdir(Folder()) == 0) entered_ = true;
  }
  ~InputFolder() {
    if (entered_ && fchdir(g_home) != 0) std::abort();  // the corpus paths depend on it
  }
  InputFolder(const InputFolder&) = delete;
  InputFolder& operator=(const InputFolder&) = delete;

  static int g_home;  // the folder the target was started in

 private:
  static const char* Folder() {
    static char folder[] = "/tmp/bw_fuzz_actors_XXXXXX";
    static const bool made = [] {
      if (!mkdtemp(folder)) return false;
      std::atexit([] {
        std::remove((std::string(folder) + "/" + kHandOffFile).c_str());
        rmdir(folder);
      });
      return true;
    }();
    return made ? folder : nullptr;
  }
  bool entered_ = false;
};
int InputFolder::g_home = -1;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  tools::WriteSeedsIfEmpty(argc, argv, Seeds);
  AbsoluteArtifactPaths(argc, argv);
  InputFolder::g_home = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  gpu::SetDefaultBackend(gpu::Backend::Recorder);
  plat::SetWindowBackend(plat::WindowBackend::Fake);
  plat::SetMsgBoxSink(&g_quiet);
  plat::SetDebugSink(&g_quiet);
  plat::SetProcessService(&g_processes);
  plat::SetInputSource(&g_keys);
  plat::SetClock(&g_clock);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputFolder folder;
  FuzzedDataProvider in(data, size);
  // Fresh class objects (their own state, such as the fire timers) and the
  // generator from its seed: an input does what it does whatever came before.
  GetActRegistry()->CreateActClasses();
  Rand_Init();
  g_clock.Set(100000);
  g_keys.ReleaseAll();
  InputMgr* input = GetInputMgr();
  for (uint8_t& f : input->m_KeyFlags) f = 0;
  for (KeyRepeat& r : input->m_Repeat) r = KeyRepeat{};

  Extras extras;
  const std::vector<uint8_t> file = MakeStage(in, &extras);
  FrameTimer* timer = GetFrameTimer();
  timer->m_SpeedFactor = in.PickValueInArray({1.0f, 1.0f, 0.5f, 2.0f, 3.7f, 0.0f});
  PlayRecord* rec = GetPlayRecord();
  rec->Difficulty = in.ConsumeIntegralInRange(0, 2);
  rec->Weapon = in.ConsumeIntegralInRange(0, 5);
  rec->Shield = in.ConsumeIntegralInRange(0, 6);
  rec->Lives = in.ConsumeIntegralInRange(0, 3);

  STG_Loader loader(file.data(), uint32_t(file.size()), StgLoadTargets::Singletons(), false);
  if (loader.Load() == kStgLoadOk) {
    SetCharaActIndex(GetCharaMgr(), GetActClassList());
    ConvAllCharaParam(GetCharaMgr(), GetActClassList());
    Dress(extras);
    DX9_CCamera camera;
    camera.Init(1280, 720);
    SceneRuntime rt;
    rt.Record = rec;
    rt.Charas = GetCharaMgr();
    rt.Sprites = GetSpriteMgr();
    rt.Timer = timer;
    rt.Hits = GetHitCheckWork();
    rt.Classes = GetActClassList();
    rt.Scenes = GetSceneList();
    rt.Camera = &camera;
    Scene_Select(rt, 0);
    Scene_LoadData(rt, rec->CurScene);
    Scene_Start(rt, nullptr);
    size_t chipFrames = 0, chipPairs = 0, sweepSteps = 0;
    for (int f = 0; f < kFrames && chipFrames < kChipFrameBudget && chipPairs < kChipPairBudget &&
                    sweepSteps < kSweepBudget;
         ++f) {
      SetKeys(in.ConsumeIntegral<uint16_t>());
      g_clock.Advance(16);
      GetSpriteMgr()->ClearReq();
      GetCharaMgr()->ClearReqChara();
      GetFontGdi()->ClearCmds();
      GetFontDebug()->ClearCmds();
      if (!Scene_Update(rt)) break;
      const size_t chips = rec->GameChipList.size() + rec->ActChipList.size();
      chipFrames += chips;
      chipPairs += chips * rec->DrawChipList.size();
      if (chipPairs + chips * chips >= kChipPairBudget) break;
      sweepSteps += SweepSteps(GetHitCheckWork());
    }
    Scene_ReleaseData(rt, rec->CurScene);
  }
  fuzzing::ResetStageManagers();
  return 0;
}
