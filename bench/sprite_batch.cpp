// Submission of a full frame of sprite requests (2048) through the sprite
// manager: requests, transforms and the batch, on the recorder and, with a
// display, on OpenGL.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "graphics/image_set.h"
#include "graphics/sprite_mgr.h"
#include "platform/gpu.h"
#include "platform/gpu_gl.h"
#include "platform/gpu_sprite.h"
#include "tools/lib/psd_writer.h"

namespace {

// A manager with one loaded 32 x 32 sprite (id 0) on the device.
std::unique_ptr<DX9_CSpriteMgr> Manager(gpu::Device* dev) {
  auto m = std::make_unique<DX9_CSpriteMgr>();
  m->Setup(dev, gpu::CreateSprite(dev), "");
  // The image is made in memory, so the benchmark needs no asset file: 32 x 32 = 1024 pixels, all
  // opaque white.
  auto doc = tools::WritePsdLayers(32, 32, {tools::PsdLayerFromArgb("s", 0, 0, 32, 32,
                                                                    std::vector<uint32_t>(1024, 0xFFFFFFFF), 1)});
  auto entry = std::make_unique<ImageSetEntry>();
  entry->name = "s.psd";
  entry->set = std::make_unique<DX9_CImageSet>();
  entry->set->Create(dev, doc.data(), doc.size());
  // The set is registered by hand under the same name that the two calls below pass to refer to
  // it.
  m->m_ImageSets.push_back(std::move(entry));
  int id = m->AddSpriteDef("s.psd", "");
  m->BuildSprite("s.psd", "", id);
  return m;
}

void Submit(benchmark::State& state, gpu::Device* dev) {
  auto m = Manager(dev);
  for (auto _ : state) {
    m->ClearReq();
    // A grid of 64 columns, 20 apart: i = 130 lands at x = 40, y = 40, and the last request, i =
    // 2047, at x = 1260, y = 620, inside the 1280 x 720 picture. The fourth argument alternates
    // between 1.5 for even i and 0.5 for odd i.
    for (int i = 0; i < kSpriteReqMax; ++i)
      m->AddReqSprite(0, float(i % 64) * 20, float(i / 64) * 20, i % 2 ? 0.5f : 1.5f, 0xFFFFFFFF, float(i), 1, 1);
    m->DrawBack();
    m->DrawFront();
    // The recorder's batches and calls are dropped every frame so they don't pile up over the
    // iterations; this happens inside the timed loop, so its cost is part of the recorder's
    // figure.
    if (dev->backend() == gpu::Backend::Recorder) {
      m->m_Sprite->ClearBatches();
      dev->ClearCalls();
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSpriteReqMax);
}

void BM_SpriteBatchRecorder(benchmark::State& state) {
  gpu::Device dev(gpu::Backend::Recorder);
  dev.SetViewport({0, 0, 1280, 720, 0, 1});
  Submit(state, &dev);
}
BENCHMARK(BM_SpriteBatchRecorder)->Unit(benchmark::kMicrosecond);

void BM_SpriteBatchGl(benchmark::State& state) {
  const char* disp = std::getenv("DISPLAY");
  // An unset and an empty DISPLAY both count as no display, and the benchmark is reported as
  // skipped with an error.
  if (!disp || !*disp) {
    state.SkipWithError("needs a display");
    return;
  }
  gpu::PresentParams pp;
  pp.backBufferWidth = 1280;
  pp.backBufferHeight = 720;
  gpu::Device* dev = nullptr;
  // Attempt 1 is made only when attempt 0 gave no device.
  for (int a = 0; a < 2 && !dev; ++a) dev = gpu::gl::CreateDevice(pp, a);
  if (!dev) {
    state.SkipWithError("no GL device");
    return;
  }
  Submit(state, dev);
  // The manager set up on this device was local to Submit, so it is already destroyed when the
  // device goes.
  gpu::DestroyDevice(dev);
}
BENCHMARK(BM_SpriteBatchGl)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
