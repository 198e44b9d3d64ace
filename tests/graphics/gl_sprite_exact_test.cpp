// Drawing shortcuts that must not change a pixel: full-screen layers cropped
// to their content, at every picture size the settings offer, on the
// OpenGL backend.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/archive.h"
#include "framework/file_manager.h"
#include "graphics/sprite_mgr.h"
#include "platform/gpu.h"
#include "platform/gpu_gl.h"
#include "platform/gpu_sprite.h"
#include "tests/framework/file_test_util.h"
#include "tests/support/gl_device.h"
#include "tools/lib/psd_writer.h"

// The D-Bus leak suppression of this program is in gl_2d_test.cpp (one per program).

namespace {

constexpr int kW = 1280, kH = 720;

// Words-like content on a transparent full screen: solid and half-transparent
// blocks at odd places, a soft edge, and one block on the canvas's right
// and bottom edges.
std::vector<uint32_t> MenuCanvas() {
  std::vector<uint32_t> px(size_t(kW) * kH, 0);
  auto rect = [&](int x, int y, int w, int h, uint32_t c) {
    for (int j = y; j < y + h && j < kH; ++j)
      for (int i = x; i < x + w && i < kW; ++i) px[size_t(j) * kW + i] = c;
  };
  rect(217, 96, 845, 101, 0xFFD8A846);
  rect(220, 99, 839, 95, 0xC0000000);
  for (int k = 0; k < 4; ++k) rect(255 + 261 * k, 592, 97 + 13 * k, 31, 0xFFF2E6C8);
  for (int i = 0; i < 64; ++i) rect(500 + i, 300, 1, 40, (uint32_t(i * 4) << 24) | 0x00FF8020);
  rect(1273, 713, 7, 7, 0xFF2040FF);
  return px;
}

struct Picture {
  int w, h;
};
constexpr Picture kPictures[] = {{1280, 720}, {960, 540}, {800, 450}, {640, 360}};

class GlSpriteExact : public ::testing::Test {
 protected:
  // One frame at the picture size: grey, then the layer's sprite drawn as
  // the game draws a screen layer (design (0, 0), scale 1, layer offset).
  // With `nearest` off every quad is filtered, as before the shortcut.
  std::vector<uint32_t> Draw(const Picture& pic, const tools::PsdLayerSpec& layer, bool nearest = true,
                             float x = 0, float y = 0) {
    filetest::TempDir dir;
    EXPECT_TRUE(dir.Write("tex/menu.psd", tools::WritePsdLayers(kW, kH, {layer})));
    std::string why;
    gpu::Device* d = bwtest::OpenGlDevice(uint32_t(pic.w), uint32_t(pic.h), &why);
    if (!d) {
      ADD_FAILURE() << why;
      return {};
    }
    std::vector<uint32_t> px;
    {
      std::atomic<int32_t> mode{kLoadLooseOnly};
      File_ArcIndex index;
      File_Manager files(&mode, &index);
      files.SetBaseFolder(dir.path());
      DX9_CSpriteMgr sprites;
      sprites.m_FileMgr = &files;
      sprites.Setup(d, gpu::CreateSprite(d), "tex\\");
      sprites.m_Sprite->SetNearestWhenExact(nearest);
      sprites.SetScreenScale(float(pic.w - 640) * (1.0f / 1280.0f) + 0.5f,
                             float(pic.h - 360) * (1.0f / 720.0f) + 0.5f);
      const int id = sprites.AddSpriteDef("menu.psd", "menu");
      sprites.CreateSprite(id);
      for (int i = 0; i < 100000 && sprites.IsLoading(); ++i) {
        if (sprites.m_CurReq.fileReq) File_WaitDone(sprites.m_CurReq.fileReq);
        sprites.LoadProc();
      }
      EXPECT_NE(sprites.GetSprite(id)->m_Texture, nullptr);
      sprites.ClearReq();
      sprites.AddReqSprite(id, x, y, 0.5f, 0xFFFFFFFF, 0, 1, 1);
      sprites.AddReqSprite(id, x + 0.25f, y + 40, 0.6f, 0xC0FFFFFF, 0, 1, 1);  // off the pixel grid
      EXPECT_TRUE(d->Clear(gpu::kClearTarget | gpu::kClearZBuffer, 0xFF406080, 1, 0));
      EXPECT_TRUE(d->BeginScene());
      sprites.DrawFront();
      EXPECT_TRUE(d->EndScene());
      EXPECT_TRUE(d->ReadBackBuffer(px));
    }
    gpu::DestroyDevice(d);
    return px;
  }
};

TEST_F(GlSpriteExact, CroppedLayerKeepsItsBoxAndAMargin) {
  const auto px = MenuCanvas();
  const tools::PsdLayerSpec l = tools::PsdLayerCroppedFromArgb("menu", 0, 0, kW, kH, px, 1);
  EXPECT_EQ(l.left, 216);
  EXPECT_EQ(l.top, 95);
  EXPECT_EQ(l.right, kW);   // the edge block: no margin past the canvas
  EXPECT_EQ(l.bottom, kH);
  const tools::PsdLayerSpec none =
      tools::PsdLayerCroppedFromArgb("none", 30, 40, 8, 8, std::vector<uint32_t>(64, 0x00FFFFFF), 0);
  EXPECT_EQ(none.left, 30);
  EXPECT_EQ(none.top, 40);
  EXPECT_EQ(none.right - none.left, 1);
  EXPECT_EQ(none.bottom - none.top, 1);
}

TEST_F(GlSpriteExact, CroppedScreenLayerDrawsTheSamePixelsAtEveryPictureSize) {
  const auto px = MenuCanvas();
  const tools::PsdLayerSpec full = tools::PsdLayerFromArgb("menu", 0, 0, kW, kH, px, 1);
  const tools::PsdLayerSpec cropped = tools::PsdLayerCroppedFromArgb("menu", 0, 0, kW, kH, px, 1);
  for (const Picture& pic : kPictures) {
    SCOPED_TRACE(std::to_string(pic.w) + "x" + std::to_string(pic.h));
    const auto a = Draw(pic, full), b = Draw(pic, cropped);
    ASSERT_EQ(a.size(), size_t(pic.w) * size_t(pic.h));
    ASSERT_EQ(b.size(), a.size());
    size_t differ = 0, drawn = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      differ += a[i] != b[i];
      drawn += a[i] != 0xFF406080u;
    }
    EXPECT_GT(drawn, size_t(1000));
    EXPECT_EQ(differ, 0u);
  }
}

// Every texel different, half of them see-through.
std::vector<uint32_t> Noise(int w, int h) {
  std::vector<uint32_t> px(size_t(w) * h);
  uint32_t seed = 7;
  for (auto& p : px) {
    seed = seed * 1664525u + 1013904223u;
    p = (seed >> 8) | ((seed & 0x80) ? 0xFF000000u : (seed & 0x7F000000u));
  }
  return px;
}

TEST_F(GlSpriteExact, SpritesOnWholePixelsAtScaleOneLookAsFilteredOnes) {
  const tools::PsdLayerSpec noise = tools::PsdLayerFromArgb("menu", 301, 77, 97, 61, Noise(97, 61), 1);
  const tools::PsdLayerSpec menu = tools::PsdLayerCroppedFromArgb("menu", 0, 0, kW, kH, MenuCanvas(), 1);
  struct Case {
    const tools::PsdLayerSpec* layer;
    float x, y;
  } cases[] = {{&noise, 0, 0}, {&noise, 13, -5}, {&menu, 0, 0}, {&noise, 0.5f, 0}};
  for (const Case& c : cases)
    for (const Picture& pic : {kPictures[0], kPictures[3]}) {
      SCOPED_TRACE(std::to_string(pic.w) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
      const auto a = Draw(pic, *c.layer, false, c.x, c.y), b = Draw(pic, *c.layer, true, c.x, c.y);
      ASSERT_EQ(a.size(), b.size());
      size_t differ = 0;
      for (size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
      EXPECT_EQ(differ, 0u);
    }
}

}  // namespace
