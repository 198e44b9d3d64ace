// Effect files: any text is refused with a message or parsed into a
// description that the recording device turns into an effect.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gpu.h"
#include "platform/gpu_effect.h"
#include "tools/lib/effect_writer.h"
#include "tools/lib/fuzz_seeds.h"

// Feeds each input to the effect parser and puts whatever it accepts through a full use: every
// declared parameter is looked up and set, and every technique is tried with its passes. The
// device is static and serves one input after another, so an accepted input ends by clearing the
// recorded calls and releasing its effect.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  tools::WriteSeedsIfEmpty(argc, argv, [] {
    const std::string fx = tools::FxModelText();
    tools::SeedList seeds = {{fx.begin(), fx.end()}};
    const std::string small =
        "bwfx 1\nparam A float4 2\nparam T texture 3\ntechnique X\npass 2\nstate zwrite off\n"
        "vertex\nvoid main() {}\nend\nfragment\nvoid main() {}\nend\n";
    seeds.push_back({small.begin(), small.end()});
    return seeds;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static gpu::Device device(gpu::Backend::Recorder);
  std::string errors;
  gpu::Effect* e = gpu::CreateEffect(&device, data, size, &errors);
  if (!e) {
    if (errors.empty()) __builtin_trap();
    return 0;
  }
  for (const auto& p : e->Desc().params) {
    const gpu::EffectHandle h = e->GetParameterByName(p.name);
    if (!h) __builtin_trap();
    // 64 zeros make four 4x4 matrices, the count passed below. Both setters run whatever the
    // parameter's type, a texture included.
    const float f[64] = {};
    e->SetMatrixArray(h, reinterpret_cast<const plat::Matrix*>(f), 4);
    e->SetFloat(h, 1.0f);
  }
  for (const auto& t : e->Desc().techniques) {
    e->SetTechnique(e->GetTechniqueByName(t.name));
    if (e->Begin(nullptr, 0)) {
      for (const auto& pass : t.passes)
        if (e->BeginPass(uint32_t(pass.number))) e->EndPass();
      e->End();
    }
  }
  device.ClearCalls();
  gpu::ReleaseEffect(e);
  return 0;
}
