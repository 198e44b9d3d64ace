// 2D drawing on the OpenGL backend, read back from the back buffer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "framework/archive.h"
#include "framework/file_manager.h"
#include "graphics/capture.h"
#include "graphics/font_debug.h"
#include "graphics/sprite_mgr.h"
#include "platform/gpu.h"
#include "platform/gpu_gl.h"
#include "platform/gpu_sprite.h"
#include "platform/gpu_texture.h"
#include "graphics/psd.h"
#include "tests/framework/file_test_util.h"
#include "tests/support/gl_device.h"
#include "tools/lib/demo_builder.h"
#include "tools/lib/demo_data.h"
#include "tools/lib/psd_writer.h"
#include "tools/lib/system_images.h"

#if defined(__SANITIZE_ADDRESS__)
// The D-Bus connection SDL's video start opens lives as long as the process;
// leak checks are for our code.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

namespace {

// d is null when none could be made, and why says why.
struct GlDevice {
  gpu::Device* d = nullptr;
  std::string why;
  GlDevice(uint32_t w, uint32_t h) { d = bwtest::OpenGlDevice(w, h, &why); }
  ~GlDevice() { gpu::DestroyDevice(d); }
};

// A sprite manager on a device, the documents loose under a folder's
// texture folder, 1280 x 720 design pixels scaled by (sx, sy).
struct LooseSprites {
  std::atomic<int32_t> mode{kLoadLooseOnly};
  File_ArcIndex index;
  File_Manager files{&mode, &index};
  DX9_CSpriteMgr sprites;
  LooseSprites(gpu::Device* d, const std::string& base, float sx, float sy) {
    files.SetBaseFolder(base);
    sprites.m_FileMgr = &files;
    sprites.Setup(d, gpu::CreateSprite(d), "ArcFiles\\STGData\\texture\\");
    sprites.SetScreenScale(sx, sy);
  }
  // Runs the loads asked for to their end.
  void Load() {
    for (int i = 0; i < 1000000 && sprites.IsLoading(); ++i) {
      if (sprites.m_CurReq.fileReq) File_WaitDone(sprites.m_CurReq.fileReq);
      sprites.LoadProc();
    }
  }
};

class Gl2d : public ::testing::Test {};

gpu::Texture* MakeTexture(gpu::Device* d, uint32_t w, uint32_t h, const std::vector<uint32_t>& px) {
  gpu::Texture* t = gpu::CreateTexture(d, w, h, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::Default);
  gpu::Texture* s = gpu::CreateTexture(d, w, h, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::SystemMem);
  gpu::LockedRect lr;
  if (!t || !s || !s->LockRect(&lr)) return nullptr;
  for (uint32_t y = 0; y < h; ++y) std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, &px[y * w], w * 4);
  s->UnlockRect();
  bool ok = gpu::UpdateTexture(d, s, t);
  s->Release();
  return ok ? t : nullptr;
}

// 4 x 4: four coloured quadrants; the bottom-right texel half transparent.
std::vector<uint32_t> Quadrants() {
  std::vector<uint32_t> px(16);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      px[y * 4 + x] = y < 2 ? (x < 2 ? 0xFFFF0000 : 0xFF00FF00) : (x < 2 ? 0xFF0000FF : 0xFFFFFFFF);
  px[15] = 0x80FFFFFF;
  return px;
}

TEST_F(Gl2d, SpriteBatchDrawsAtItsPixels) {
  GlDevice g(64, 32);
  ASSERT_NE(g.d, nullptr) << g.why;
  gpu::Texture* tex = MakeTexture(g.d, 4, 4, Quadrants());
  ASSERT_NE(tex, nullptr);
  std::vector<uint32_t> back;
  ASSERT_TRUE(gpu::ReadTexture(tex, back));
  EXPECT_EQ(back, Quadrants());

  std::unique_ptr<gpu::Sprite> sprite(gpu::CreateSprite(g.d));
  ASSERT_TRUE(g.d->Clear(gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000, 1, 0));
  ASSERT_TRUE(g.d->BeginScene());
  ASSERT_TRUE(sprite->Begin(gpu::kSpriteAlphaBlend | gpu::kSpriteSortDepthFrontToBack));
  plat::Matrix m;
  plat::MatrixTranslation(&m, 10, 5, 0);
  sprite->SetTransform(m);
  ASSERT_TRUE(sprite->Draw(tex, nullptr, nullptr, nullptr, 0xFFFFFFFF));
  plat::MatrixTranslation(&m, 30, 20, 0);
  sprite->SetTransform(m);
  gpu::Rect topLeft{0, 0, 2, 2};
  ASSERT_TRUE(sprite->Draw(tex, &topLeft, nullptr, nullptr, 0xFF00FFFF));  // red modulated by cyan: black
  plat::MatrixTranslation(&m, 40, 20, 0);
  sprite->SetTransform(m);
  gpu::Rect green{2, 0, 4, 2};
  ASSERT_TRUE(sprite->Draw(tex, &green, nullptr, nullptr, 0xFF808080));
  ASSERT_TRUE(sprite->End());
  ASSERT_TRUE(g.d->EndScene());

  std::vector<uint32_t> px;
  ASSERT_TRUE(g.d->ReadBackBuffer(px));
  auto at = [&](int x, int y) { return px[size_t(y) * 64 + size_t(x)] & 0xFFFFFF; };
  EXPECT_EQ(at(10, 5), 0xFF0000u);
  EXPECT_EQ(at(11, 6), 0xFF0000u);
  EXPECT_EQ(at(12, 5), 0x00FF00u);
  EXPECT_EQ(at(10, 7), 0x0000FFu);
  EXPECT_EQ(at(12, 7), 0xFFFFFFu);
  EXPECT_NEAR(int(at(13, 8) & 0xFF), 0x80, 2);  // half alpha over black
  EXPECT_EQ(at(9, 5), 0u);
  EXPECT_EQ(at(14, 5), 0u);
  EXPECT_EQ(at(10, 4), 0u);
  EXPECT_EQ(at(10, 9), 0u);
  EXPECT_EQ(at(30, 20), 0u);
  EXPECT_EQ(at(32, 20), 0u);
  EXPECT_NEAR(int((at(40, 20) >> 8) & 0xFF), 0x80, 2);
  EXPECT_EQ(at(40, 20) & 0xFF00FF, 0u);
  sprite.reset();
  tex->Release();
}

TEST_F(Gl2d, CaptureInTheNextFrameHoldsThePreviousPictureTopRowFirst) {
  GlDevice g(40, 20);
  ASSERT_NE(g.d, nullptr) << g.why;
  // Frame 1: blue, with a red band across the top two rows.
  ASSERT_TRUE(g.d->Clear(gpu::kClearTarget, 0x400000FF, 1, 0));
  ASSERT_TRUE(g.d->SetViewport({0, 0, 40, 2, 0, 1}));
  ASSERT_TRUE(g.d->Clear(gpu::kClearTarget, 0xFFFF0000, 1, 0));
  ASSERT_TRUE(g.d->SetViewport({0, 0, 40, 20, 0, 1}));
  ASSERT_TRUE(g.d->BeginScene());
  ASSERT_TRUE(g.d->EndScene());
  ASSERT_TRUE(g.d->Present(nullptr, nullptr));
  // Frame 2, before drawing: the copy.
  ScreenShotHolder holder{g.d};
  gpu::Texture* cap = CaptureBackBuffer(&holder);
  ASSERT_NE(cap, nullptr);
  EXPECT_EQ(cap->Width(), 64u);
  EXPECT_EQ(cap->Height(), 32u);
  std::vector<uint32_t> px;
  ASSERT_TRUE(gpu::ReadTexture(cap, px));
  EXPECT_EQ(px[0], 0xFFFF0000u);           // top row first, opaque
  EXPECT_EQ(px[1 * 64 + 39], 0xFFFF0000u);
  EXPECT_EQ(px[2 * 64], 0xFF0000FFu);
  EXPECT_EQ(px[19 * 64 + 39], 0xFF0000FFu);

  // Drawn back position-only at (0, 0), it reproduces the picture.
  std::unique_ptr<gpu::Sprite> sprite(gpu::CreateSprite(g.d));
  ASSERT_TRUE(g.d->Clear(gpu::kClearTarget, 0xFF000000, 1, 0));
  sprite->Begin(gpu::kSpriteAlphaBlend);
  sprite->Draw(cap, nullptr, nullptr, nullptr, 0xFFFFFFFF);
  sprite->End();
  std::vector<uint32_t> bb;
  ASSERT_TRUE(g.d->ReadBackBuffer(bb));
  EXPECT_EQ(bb[0] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(bb[19 * 40] & 0xFFFFFF, 0x0000FFu);
  sprite.reset();
  cap->Release();
}

// The start-up's font document and a sprite, through the managers.
TEST_F(Gl2d, DebugFontTextAndASpriteShowInAFrame) {
  filetest::TempDir dir;
  ASSERT_TRUE(tools::WriteSystemImages(dir / "ArcFiles/STGData/texture"));
  ASSERT_TRUE(dir.Write("ArcFiles/STGData/texture/box.psd",
                        tools::WritePsdLayers(1280, 720, {tools::PsdLayerFromArgb("box", 600, 300, 8, 8,
                                                std::vector<uint32_t>(64, 0xFF00FF00), 1)})));
  GlDevice g(640, 360);
  ASSERT_NE(g.d, nullptr) << g.why;
  {
    LooseSprites loose(g.d, dir.path(), 0.5f, 0.5f);
    DX9_CSpriteMgr& sprites = loose.sprites;
    Font_Debug font;
    font.m_FileMgr = &loose.files;
    ASSERT_TRUE(font.Init(g.d, sprites.m_Sprite, "ArcFiles\\STGData\\texture\\font.psd"));
    font.SetCellSize(20, 20);
    font.SetScreenScale(0.5f, 0.5f);

    int box = sprites.AddSpriteDef("box.psd", "box");
    sprites.CreateSprite(box);
    loose.Load();
    ASSERT_NE(sprites.GetSprite(box)->m_Texture, nullptr);

    // One frame: a sprite at design (0, 0) + its layer (600, 300), and "I" at pen (100, 100).
    sprites.ClearReq();
    font.Clear();
    sprites.AddReqSprite(box, 0, 0, 0.5f, 0xFFFFFFFF, 0, 1, 1);
    font.AddPos(100, 100);
    font.Print("I");
    ASSERT_TRUE(g.d->Clear(gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000, 1, 0));
    ASSERT_TRUE(g.d->BeginScene());
    sprites.DrawBack();
    ASSERT_TRUE(font.Flush());
    sprites.DrawFront();
    ASSERT_TRUE(g.d->EndScene());
    ASSERT_TRUE(g.d->Present(nullptr, nullptr));

    std::vector<uint32_t> px;
    ASSERT_TRUE(g.d->ReadBackBuffer(px));
    auto at = [&](int x, int y) { return px[size_t(y) * 640 + size_t(x)] & 0xFFFFFF; };
    // The 8 x 8 box at half scale: (300, 150) to (304, 154).
    EXPECT_EQ(at(301, 151), 0x00FF00u);
    EXPECT_EQ(at(303, 153), 0x00FF00u);
    EXPECT_EQ(at(299, 151), 0u);
    EXPECT_EQ(at(305, 151), 0u);
    // The glyph cell at half scale: (50, 50) to (60, 60); ink inside, none outside.
    uint32_t inkInside = 0, inkOutside = 0;
    for (int y = 40; y < 70; ++y)
      for (int x = 40; x < 70; ++x) {
        bool inside = x >= 50 && x < 60 && y >= 50 && y < 60;
        if ((at(x, y) & 0xFF) > 0x40) ++(inside ? inkInside : inkOutside);
      }
    EXPECT_GT(inkInside, 3u);
    EXPECT_EQ(inkOutside, 0u);
  }
}

// Every picture of the real demo drawn through the sprite manager as the
// game draws it (at its layer's place, 1280 x 720 design pixels scaled to
// the picture), and once more turned about and scaled, over a picture of
// noise, at every picture size of the settings: the sprite batch's skips
// (empty blocks; scaled draws' pixels that read only see-through texels)
// leave every frame as drawing each quad whole does.
TEST_F(Gl2d, DemoPicturesLookAsWithWholeQuadsAtEveryPictureSize) {
  tools::DemoBuilder b;
  std::string error;
  ASSERT_TRUE(tools::BuildDemo(&b, {}, nullptr, &error)) << error;
  filetest::TempDir dir;
  // Image set name (as under the texture folder) and its layers' names.
  std::vector<std::pair<std::string, std::vector<std::string>>> sets;
  const std::string folder = tools::kDemoTextureDir;
  for (const tools::ArcFile& f : b.Files()) {
    if (f.name.size() < 4 || f.name.compare(f.name.size() - 4, 4, ".psd") != 0 ||
        f.name.compare(0, folder.size(), folder) != 0)
      continue;
    std::string path = f.name;
    for (char& c : path) c = c == '\\' ? '/' : c;
    ASSERT_TRUE(dir.Write(path, f.data));
    std::vector<std::string> layers;
    for (int32_t i = 0; i < GetPsdLayerNum(f.data.data(), f.data.size()); ++i)
      if (auto layer = ReadPsdLayer(f.data.data(), f.data.size(), i)) layers.push_back(layer->name);
    sets.push_back({f.name.substr(folder.size()), layers});
  }
  ASSERT_GT(sets.size(), 20u);
  for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{960, 540}, std::pair{800, 450}, std::pair{640, 360}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    GlDevice g{uint32_t(w), uint32_t(h)};
    ASSERT_NE(g.d, nullptr) << g.why;
    LooseSprites loose(g.d, dir.path(), float(w) / 1280.0f, float(h) / 720.0f);
    DX9_CSpriteMgr& sprites = loose.sprites;
    std::vector<std::vector<int32_t>> ids;
    for (const auto& [set, layers] : sets) {
      ids.emplace_back();
      for (const std::string& layer : layers) {
        ids.back().push_back(sprites.AddSpriteDef(set, layer));
        sprites.CreateSprite(ids.back().back());
      }
    }
    loose.Load();
    std::vector<uint32_t> noise(size_t(w) * size_t(h));
    uint32_t seed = 5;
    for (uint32_t& p : noise) p = (seed = seed * 1664525u + 1013904223u) | 0xFF000000u;
    gpu::Texture* back = MakeTexture(g.d, uint32_t(w), uint32_t(h), noise);
    ASSERT_NE(back, nullptr);
    uint64_t quads[2] = {0, 0};
    size_t frames = 0, differ = 0;
    for (size_t k = 0; k < sets.size(); ++k) {
      std::vector<uint32_t> px[2];
      for (int on = 0; on < 2; ++on) {
        gpu::SetSpriteSkipEmpty(on != 0);
        ASSERT_TRUE(g.d->Clear(gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000, 1, 0));
        ASSERT_TRUE(g.d->BeginScene());
        ASSERT_TRUE(sprites.m_Sprite->Begin(0));
        ASSERT_TRUE(sprites.m_Sprite->Draw(back, nullptr, nullptr, nullptr, 0xFFFFFFFF));
        ASSERT_TRUE(sprites.m_Sprite->End());
        sprites.ClearReq();
        for (int32_t id : ids[k]) {
          sprites.AddReqSprite(id, 0, 0, 0.5f, 0xFFFFFFFF, 0, 1, 1);
          sprites.AddReqSprite(id, 91.5f, 47.25f, 0.6f, 0xC0FFE0A0, 180, 1.5f, 1.25f);
        }
        const uint64_t before = gpu::SpriteQuadsDrawn();
        sprites.DrawFront();
        quads[on] += gpu::SpriteQuadsDrawn() - before;
        ASSERT_TRUE(g.d->EndScene());
        ASSERT_TRUE(g.d->ReadBackBuffer(px[on]));
      }
      ++frames;
      for (size_t i = 0; i < px[0].size(); ++i) differ += px[0][i] != px[1][i];
      EXPECT_EQ(px[0], px[1]) << sets[k].first;
    }
    gpu::SetSpriteSkipEmpty(true);
    EXPECT_EQ(differ, 0u);
    EXPECT_EQ(frames, sets.size());
    // The skips were taken: pieces of quads, or quads within scissor cuts.
    EXPECT_NE(quads[1], quads[0]);
    back->Release();
  }
}

}  // namespace
