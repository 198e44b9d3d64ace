// Model files: any bytes are refused or read into a model whose upload (on
// the recording device) and skinning stay inside their buffers.
#include <cstddef>
#include <cstdint>

#include "graphics/chara.h"
#include "graphics/chara_upload.h"
#include "platform/gpu.h"
#include "platform/msgbox.h"
#include "tools/lib/fuzz_seeds.h"
#include "tools/lib/model_writer.h"

namespace {
struct QuietBoxes : plat::MsgBoxSink {
  plat::MsgBoxResult Show(std::string_view, std::string_view, plat::MsgBoxKind) override {
    return plat::MsgBoxResult::Ok;
  }
} g_quiet;
struct QuietDebug : plat::DebugSink {
  void Write(std::string_view) override {}
} g_quietDebug;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  plat::SetMsgBoxSink(&g_quiet);
  plat::SetDebugSink(&g_quietDebug);
  tools::WriteSeedsIfEmpty(argc, argv, [] {
    tools::SeedList seeds;
    for (const auto& kind : tools::DemoModelKinds()) seeds.push_back(tools::WriteModel(tools::MakeDemoModel(kind)));
    tools::ModelSpec odd = tools::MakeDemoModel("enemy");
    // A negative first face and a corner index of 9999 give the fuzzer extreme values to mutate
    // from; the texture's 12 bytes make four 3-byte pixels.
    odd.meshes[0].parts[0].firstFace = -2;
    odd.meshes[0].parts[0].triangleCount = 30;
    odd.meshes[0].faces[3].Corner[1][0] = 9999;
    odd.textures[0].bytesPerPixel = 3;
    odd.textures[0].pixels.resize(12);
    seeds.push_back(tools::WriteModel(odd));
    return seeds;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static gpu::Device device(gpu::Backend::Recorder);
  DX9_CModel model("fuzz.qob");
  if (!model.ReadImage(data, size)) {
    // A refused read must leave the model empty: no bones, no meshes and a zero load mark.
    if (!model.Bones.empty() || !model.Meshes.empty() || model.LoadMark != 0) __builtin_trap();
    return 0;
  }
  SetupTextureUpload(&device, &model);
  // The steps take no model: they work on the one set up just before, until a step returns 6. The
  // cap ends the loop if that never comes.
  for (int i = 0; i < 100000 && DX9_CLurTex::UploadStep() != 6; ++i) {
  }
  SetupVertexUpload(&device, &model);
  for (int i = 0; i < 100000 && DX9_CModel::UploadVertexStep() != 6; ++i) {
  }
  // The upload state outlives this call but the model is a local, so the state must let go of it
  // here.
  ForgetUploadModel(&model);
  device.ClearCalls();
  DX9_CChara chara;
  plat::Matrix out[4];
  chara.BoneOutput = out;  // fewer than many models have
  chara.CopySkeleton(&model);
  // Set again so ResetPose has this array whatever CopySkeleton did to the pointer.
  chara.BoneOutput = out;
  chara.ResetPose();
  return 0;
}
