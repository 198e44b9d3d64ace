// Shared set-up of the 2D graphics tests: a recording device, a file
// manager of its own over a temporary folder, a clock that ticks 1 ms per
// reading (so 12 ms slices end), and a sprite manager wired to them.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "framework/archive.h"
#include "framework/file_manager.h"
#include "graphics/sprite_mgr.h"
#include "platform/clock.h"
#include "platform/gpu.h"
#include "platform/gpu_sprite.h"
#include "platform/gpu_texture.h"
#include "tests/framework/file_test_util.h"
#include "tools/lib/psd_writer.h"

namespace g2dtest {

class TickClock final : public plat::Clock {
 public:
  uint32_t Now() override { return now_.fetch_add(1) ; }
  void Sleep(uint32_t ms) override { now_.fetch_add(ms); }
  uint32_t Peek() const { return now_.load(); }

 private:
  std::atomic<uint32_t> now_{1000};
};

inline std::vector<uint32_t> Solid(int w, int h, uint32_t argb) { return std::vector<uint32_t>(size_t(w) * h, argb); }

struct SpriteWorld {
  filetest::TempDir dir;
  std::atomic<int32_t> mode{kLoadLooseOnly};
  File_ArcIndex index;
  File_Manager files{&mode, &index};
  gpu::Device dev{gpu::Backend::Recorder};
  TickClock clock;
  DX9_CSpriteMgr mgr;

  SpriteWorld(uint32_t w = 1280, uint32_t h = 720) {
    files.SetBaseFolder(dir.path());
    dev.SetBackBufferSize(w, h);
    dev.SetViewport({0, 0, w, h, 0, 1});
    dev.recorderPixels.assign(size_t(w) * h, 0);
    mgr.Setup(&dev, gpu::CreateSprite(&dev), "tex\\");
    mgr.m_FileMgr = &files;
    plat::SetClock(&clock);
  }
  ~SpriteWorld() {
    Pump();
    plat::SetClock(nullptr);
  }
  // Writes tex/<name> with the given layers on a 1280 x 720 canvas.
  void WritePsd(const std::string& name, const std::vector<tools::PsdLayerSpec>& layers) {
    ASSERT_TRUE(dir.Write("tex/" + name, tools::WritePsdLayers(1280, 720, layers)));
  }
  // Runs the pump frame by frame until nothing is loading.
  void Pump() {
    for (int i = 0; i < 100000 && mgr.IsLoading(); ++i) {
      if (mgr.m_CurReq.fileReq) File_WaitDone(mgr.m_CurReq.fileReq);
      mgr.LoadProc();
    }
  }
  gpu::Sprite* batch() { return mgr.m_Sprite; }
};

}  // namespace g2dtest
