// Model parse of a large model, and the CPU side of drawing N skinned charas
// per frame on the recording device (posing from a motion frame and setting
// every part's parameters).
#include <benchmark/benchmark.h>

#include "graphics/camera.h"
#include "graphics/chara_mgr.h"
#include "graphics/chara_upload.h"
#include "graphics/effect.h"
#include "platform/gpu.h"
#include "platform/gpu_effect.h"
#include "tools/lib/effect_writer.h"
#include "tools/lib/model_writer.h"

namespace {

// The enemy model's mesh repeated: many parts, faces and skin lists.
tools::ModelSpec LargeModel(int copies) {
  tools::ModelSpec s = tools::MakeDemoModel("enemy");
  const tools::ModelMeshSpec mesh = s.meshes[0];
  for (int i = 1; i < copies; ++i) s.meshes.push_back(mesh);
  return s;
}

void BM_ModelParse(benchmark::State& state) {
  const auto bytes = tools::WriteModel(LargeModel(int(state.range(0))));
  for (auto _ : state) {
    DX9_CModel m("big.qob");
    benchmark::DoNotOptimize(m.ReadImage(bytes.data(), bytes.size()));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ModelParse)->Arg(100)->Arg(1000);

void BM_DrawCharas(benchmark::State& state) {
  gpu::Device device(gpu::Backend::Recorder);
  const std::string fx = tools::FxModelText();
  gpu::Effect* effect = gpu::CreateEffect(&device, fx.data(), fx.size(), nullptr);
  if (!effect) {
    state.SkipWithError("effect file");
    return;
  }
  EffectHandles handles;
  GetEffectHandles(effect, &handles);
  DX9_CCharaMgr mgr;
  mgr.Device = &device;
  mgr.Effect = effect;
  mgr.Handles = &handles;
  mgr.CreateVertexDecl();
  // One loaded chara built in memory, as the load machine leaves it.
  auto bytes = tools::WriteModel(tools::MakeDemoModel("explosion"));
  auto* model = new DX9_CModel("x.qob");
  model->ReadImage(bytes.data(), bytes.size());
  SetupTextureUpload(&device, model);
  while (DX9_CLurTex::UploadStep() != 6) {
  }
  SetupVertexUpload(&device, model);
  while (DX9_CModel::UploadVertexStep() != 6) {
  }
  ForgetUploadModel(model);
  for (auto& m : model->Materials) m.ShadingType = DecideShadingType(m);
  const int32_t slot = mgr.NewChara();
  DX9_CChara* chara = mgr.GetChara(slot);
  chara->CopySkeleton(model);
  chara->AddModel(model);
  auto motionBytes = tools::WriteMotion(tools::MakeDemoMotion("explosion", 16));
  const int32_t motion = mgr.NewMotion("m");
  mgr.GetMotion(motion)->ReadImage(motionBytes.data(), motionBytes.size());

  DX9_CCamera camera;
  camera.Init(1280, 720);
  std::vector<std::array<plat::Matrix, kMaxCharaBones>> chips(size_t(state.range(0)));
  plat::Matrix world;
  int frame = 0;
  for (auto _ : state) {
    mgr.ClearReqChara();
    for (size_t i = 0; i < chips.size(); ++i)
      mgr.AddReqChara(slot, world, motion, (frame + int(i)) % 16, chips[i], 1, 1, 1, 1);
    mgr.Draw(&camera);
    device.ClearCalls();
    ++frame;
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
  mgr.DeleteAllChara();
  gpu::ReleaseEffect(effect);
}
BENCHMARK(BM_DrawCharas)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
