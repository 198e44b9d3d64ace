// Sprite batches on the GL device skip their textures' fully transparent
// blocks, and scaled draws the pixels that read only such blocks: the same
// pixels as drawing every quad whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "platform/gpu_gl.h"
#include "platform/gpu_sprite.h"
#include "platform/gpu_texture.h"
#include "tests/support/gl_device.h"

namespace {

struct Argb {
  int w, h;
  std::vector<uint32_t> px;
  uint32_t& at(int x, int y) { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

uint32_t Next(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed;
}

// Colour everywhere, alpha 0 unless set: what lies under alpha 0 must not show.
Argb Hidden(int w, int h, uint32_t seed) {
  Argb a{w, h, std::vector<uint32_t>(size_t(w) * size_t(h))};
  for (auto& p : a.px) p = Next(seed) >> 8;
  return a;
}

// Varied colour and alpha in every texel.
Argb Noise(int w, int h, uint32_t seed) {
  Argb a{w, h, std::vector<uint32_t>(size_t(w) * size_t(h))};
  for (auto& p : a.px) p = Next(seed);
  return a;
}

void Fill(Argb& a, int x0, int y0, int x1, int y1, uint32_t seed) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) a.at(x, y) = Next(seed) | 0xFF000000u;
}

// A soft disc: opaque inside, alpha falling to 1 at its rim, crossing
// block edges.
void Disc(Argb& a, int cx, int cy, int r) {
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) {
      const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d2 >= r * r) continue;
      const uint32_t alpha = 255u - uint32_t(254 * d2 / (r * r));
      a.at(x, y) = (alpha << 24) | (a.at(x, y) & 0xFFFFFFu);
    }
}

// Most of it see-through: a disc, a solid box, lone faint texels in blocks
// of their own, a texel in the last (cut) block. 300 x 250: blocks cut at
// both edges.
Argb Islands() {
  Argb a = Hidden(300, 250, 11);
  Disc(a, 70, 60, 27);
  Fill(a, 140, 150, 203, 231, 5);
  for (int k = 0; k < 6; ++k) a.at(140 + 10 * k, 158) &= 0x40FFFFFFu;  // half-seen holes in it
  a.at(33, 190) = 0x01FF00FFu;
  a.at(250, 40) = 0x02FFFFFFu;
  a.at(299, 249) = 0xFF00FF00u;
  return a;
}

class GlSpriteSkip : public ::testing::Test {
 protected:
  void TearDown() override { gpu::SetSpriteSkipEmpty(true); }

  // Null with why_ saying why.
  gpu::Device* Open(int w, int h) { return bwtest::OpenGlDevice(uint32_t(w), uint32_t(h), &why_); }

  // Writes the texels into `into` (made when null) through a staging texture.
  static gpu::Texture* Upload(gpu::Device* d, const Argb& a, gpu::Texture* into = nullptr, uint32_t usage = 0) {
    if (!into)
      into = gpu::CreateTexture(d, uint32_t(a.w), uint32_t(a.h), 1, usage, gpu::Format::A8R8G8B8, gpu::Pool::Default);
    gpu::Texture* stage =
        gpu::CreateTexture(d, uint32_t(a.w), uint32_t(a.h), 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::SystemMem);
    EXPECT_TRUE(into && stage);
    if (!into || !stage) return into;
    gpu::LockedRect lr;
    EXPECT_TRUE(stage->LockRect(&lr));
    for (int y = 0; y < a.h; ++y)
      std::memcpy(static_cast<uint8_t*>(lr.bits) + size_t(y) * size_t(lr.pitch), &a.px[size_t(y) * size_t(a.w)],
                  size_t(a.w) * 4);
    stage->UnlockRect();
    EXPECT_TRUE(gpu::UpdateTexture(d, stage, into));
    stage->Release();
    return into;
  }

  // Cleared, then an opaque batch (no blending) of noise of every alpha.
  static void Background(gpu::Device* d, gpu::Sprite* s, gpu::Texture* noise) {
    EXPECT_TRUE(d->Clear(gpu::kClearTarget | gpu::kClearZBuffer, 0xFF406080, 1, 0));
    EXPECT_TRUE(d->BeginScene());
    EXPECT_TRUE(s->Begin(0));
    EXPECT_TRUE(s->Draw(noise, nullptr, nullptr, nullptr, 0xFFFFFFFF));
    EXPECT_TRUE(s->End());
  }

  static size_t Differ(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
  }

  std::string why_;
};

TEST_F(GlSpriteSkip, EmptyBlocksFollowTheContents) {
  gpu::Device* d = Open(64, 64);
  ASSERT_NE(d, nullptr) << why_;
  gpu::Texture* t = gpu::CreateTexture(d, 70, 40, 1, gpu::kUsageRenderTarget, gpu::Format::A8R8G8B8, gpu::Pool::Default);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->EmptyBlocks(), nullptr);  // never written: unknown
  Argb a = Hidden(70, 40, 3);
  a.at(69, 0) = 0x01000000u;
  a.at(40, 39) = 0x80FFFFFFu;
  Upload(d, a, t);
  ASSERT_NE(t->EmptyBlocks(), nullptr);
  ASSERT_EQ(t->EmptyBlockColumns(), 3u);
  ASSERT_EQ(t->EmptyBlockRows(), 2u);
  const std::vector<uint8_t> want = {1, 1, 0, 1, 0, 1};
  EXPECT_EQ(std::vector<uint8_t>(t->EmptyBlocks(), t->EmptyBlocks() + 6), want);
  // Copied into: unknown again.
  gpu::Surface* back = gpu::GetBackBuffer(d);
  gpu::Surface* level = t->GetSurfaceLevel(0);
  ASSERT_TRUE(back && level);
  gpu::Rect from{0, 0, 32, 32}, to{0, 0, 32, 32};
  EXPECT_TRUE(gpu::StretchRect(d, back, &from, level, &to));
  EXPECT_EQ(t->EmptyBlocks(), nullptr);
  level->Release();
  back->Release();
  Upload(d, a, t);
  EXPECT_NE(t->EmptyBlocks(), nullptr);
  t->ContentsChanged();
  EXPECT_EQ(t->EmptyBlocks(), nullptr);
  t->Release();
  gpu::DestroyDevice(d);
}

// The transform of a sprite drawn at (x, y) with its texels scaled by
// (sx, sy), or turned by a quarter.
plat::Matrix Scaled(float sx, float sy, bool turned = false) {
  plat::Matrix m;
  if (turned) {
    plat::MatrixRotationZ(&m, 1.5707964f);
  } else {
    plat::MatrixIdentity(&m);
    m.m[0][0] = sx;
    m.m[1][1] = sy;
  }
  return m;
}

// `m` with one element set.
plat::Matrix With(plat::Matrix m, int row, int col, float v) {
  m.m[row][col] = v;
  return m;
}

// One draw over the background at a time: how many quads it takes (a
// scaled draw: the quad once within each scissor rectangle), and that it
// leaves the pixels of the whole quad.
TEST_F(GlSpriteSkip, DrawsOnlyTheBlocksThatShow) {
  constexpr int kW = 640, kH = 360;
  gpu::Device* d = Open(kW, kH);
  ASSERT_NE(d, nullptr) << why_;
  gpu::Sprite* s = gpu::CreateSprite(d);
  gpu::Texture* noise = Upload(d, Noise(kW, kH, 1));
  // 8 x 4 blocks of 32: a 2 x 2 square of blocks, one faint texel alone,
  // the bottom row whole.
  Argb a = Hidden(256, 128, 9);
  Fill(a, 32, 0, 96, 64, 2);
  a.at(170, 33) = 0x01FFFFFFu;
  Fill(a, 0, 96, 256, 128, 4);
  gpu::Texture* tex = Upload(d, a);
  // 10 x 6 blocks: a small island in block (2, 1), a faint texel in block
  // (8, 4), the rest see-through: a scaled draw reads only them and the
  // blocks around them.
  Argb b = Hidden(320, 192, 12);
  Disc(b, 80, 48, 9);
  b.at(275, 150) = 0x01FFFFFFu;
  gpu::Texture* sparse = Upload(d, b);
  ASSERT_TRUE(s && noise && tex && sparse);
  struct Case {
    const char* what;
    uint32_t flags;
    gpu::Texture* tex;
    gpu::Rect src;
    float x, y;
    plat::Matrix transform;
    uint32_t colour;
    uint64_t quads;  // with the skip on
    float z = 0;
  } cases[] = {
      {"whole", gpu::kSpriteAlphaBlend, tex, {0, 0, 256, 128}, 20, 30, Scaled(1, 1), 0xFFFFFFFF, 3},
      {"off the grid of blocks", gpu::kSpriteAlphaBlend, tex, {40, 10, 200, 100}, 301, 7, Scaled(1, 1), 0xFFFFFFFF, 3},
      {"tinted", gpu::kSpriteAlphaBlend, tex, {0, 0, 256, 128}, 100, 200, Scaled(1, 1), 0x80FF4020, 3},
      {"nothing shows", gpu::kSpriteAlphaBlend, tex, {100, 0, 160, 32}, 5, 5, Scaled(1, 1), 0xFFFFFFFF, 0},
      {"one faint texel", gpu::kSpriteAlphaBlend, tex, {160, 32, 192, 64}, 5, 5, Scaled(1, 1), 0xFFFFFFFF, 1},
      {"off the left and bottom", gpu::kSpriteAlphaBlend, tex, {0, 0, 256, 128}, -50, 300, Scaled(1, 1), 0xFFFFFFFF, 3},
      {"off the right and top", gpu::kSpriteAlphaBlend, tex, {0, 0, 256, 128}, 500, -70, Scaled(1, 1), 0xFFFFFFFF, 3},
      {"opaque batch", 0, tex, {0, 0, 256, 128}, 20, 30, Scaled(1, 1), 0xFFFFFFFF, 1},
      {"past the texture", gpu::kSpriteAlphaBlend, tex, {200, 64, 300, 128}, 20, 30, Scaled(1, 1), 0xFFFFFFFF, 1},
      {"one texel past it", gpu::kSpriteAlphaBlend, tex, {32, 32, 257, 64}, 20, 30, Scaled(1, 1), 0xFFFFFFFF, 1},
      // Filtered: all but the last column of blocks is near a texel that shows.
      {"between pixels", gpu::kSpriteAlphaBlend, tex, {0, 0, 256, 128}, 20.5f, 30, Scaled(1, 1), 0xFFFFFFFF, 2},
      {"twice the size", gpu::kSpriteAlphaBlend, tex, {0, 0, 256, 128}, 20, 30, Scaled(2, 2), 0xFFFFFFFF, 2},
      // The picture sizes of the settings, as the sprite manager scales.
      {"at 640x360", gpu::kSpriteAlphaBlend, sparse, {0, 0, 320, 192}, 21.5f, 33.25f, Scaled(0.5f, 0.5f),
       0xFFFFFFFF, 2},
      {"at 800x450", gpu::kSpriteAlphaBlend, sparse, {0, 0, 320, 192}, 40.3f, 17.9f, Scaled(0.625f, 0.625f),
       0xFFFFFFFF, 2},
      {"at 960x540", gpu::kSpriteAlphaBlend, sparse, {0, 0, 320, 192}, 7, 5, Scaled(0.75f, 0.75f), 0xC080FF40, 2},
      {"mirrored", gpu::kSpriteAlphaBlend, sparse, {0, 0, 320, 192}, -1000, -400, Scaled(-0.5f, -0.75f), 0xFFFFFFFF,
       2},
      {"scaled, part off the left", gpu::kSpriteAlphaBlend, sparse, {0, 0, 320, 192}, -60, 10, Scaled(1.5f, 1.25f),
       0xFFFFFFFF, 2},
      // The top piece lies wholly above the picture: not drawn.
      {"scaled, a piece off the top", gpu::kSpriteAlphaBlend, tex, {0, 0, 256, 128}, 20, -70, Scaled(2, 2), 0xFFFFFFFF,
       1},
      // At depth, the third row moves it 100 pixels right and down.
      {"scaled, moved by its depth", gpu::kSpriteAlphaBlend, sparse, {0, 0, 320, 192}, 20, 30,
       With(With(Scaled(0.5f, 0.5f), 2, 0, 200), 2, 1, 200), 0xFFFFFFFF, 2, 0.5f},
      // Farther down, smaller: the pieces' places are not a scale's.
      {"scaled, in perspective", gpu::kSpriteAlphaBlend, sparse, {0, 0, 320, 192}, 400, 200,
       With(Scaled(0.5f, 0.5f), 1, 3, 0.002f), 0xFFFFFFFF, 1},
      {"scaled, the island's part", gpu::kSpriteAlphaBlend, sparse, {50, 10, 130, 90}, 100, 100, Scaled(0.5f, 0.5f),
       0xFFFFFFFF, 1},
      // Only see-through blocks with see-through neighbours: nothing drawn.
      {"scaled, nothing near", gpu::kSpriteAlphaBlend, sparse, {160, 0, 192, 64}, 100, 100, Scaled(0.5f, 0.5f),
       0xFFFFFFFF, 0},
      {"turned", gpu::kSpriteAlphaBlend, sparse, {0, 0, 320, 192}, 10, -500, Scaled(1, 1, true), 0xFFFFFFFF, 1},
      {"scaled, opaque batch", 0, sparse, {0, 0, 320, 192}, 20, 30, Scaled(0.5f, 0.5f), 0xFFFFFFFF, 1},
  };
  std::vector<uint32_t> plain;
  Background(d, s, noise);
  EXPECT_TRUE(d->EndScene());
  ASSERT_TRUE(d->ReadBackBuffer(plain));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint32_t> px[2];
    uint64_t quads[2];
    for (int on = 0; on < 2; ++on) {
      gpu::SetSpriteSkipEmpty(on != 0);
      Background(d, s, noise);
      ASSERT_TRUE(s->Begin(c.flags));
      s->SetTransform(c.transform);
      const plat::Vec3 at{c.x, c.y, c.z};
      const uint64_t before = gpu::SpriteQuadsDrawn();
      ASSERT_TRUE(s->Draw(c.tex, &c.src, nullptr, &at, c.colour));
      ASSERT_TRUE(s->End());
      quads[on] = gpu::SpriteQuadsDrawn() - before;
      EXPECT_TRUE(d->EndScene());
      ASSERT_TRUE(d->ReadBackBuffer(px[on]));
    }
    EXPECT_EQ(quads[0], 1u);
    EXPECT_EQ(quads[1], c.quads);
    ASSERT_EQ(px[0].size(), size_t(kW) * kH);
    EXPECT_EQ(Differ(px[0], px[1]), 0u);
    EXPECT_EQ(Differ(px[0], plain) != 0, c.quads != 0);  // it drew, unless nothing shows
  }
  tex->Release();
  sparse->Release();
  noise->Release();
  delete s;
  gpu::DestroyDevice(d);
}

// A frame of many draws in batches, overlapping in order, with a texture
// rewritten between its draws and one copied into from the back buffer,
// and a batch placed as the sprite manager places it (1280 x 720 design
// pixels scaled to the picture), at every picture size of the settings.
TEST_F(GlSpriteSkip, FrameOfBatchesLooksAsWithWholeQuads) {
  struct Picture {
    int w, h;
  };
  for (const Picture& pic : {Picture{1280, 720}, Picture{960, 540}, Picture{800, 450}, Picture{640, 360}}) {
    SCOPED_TRACE(std::to_string(pic.w) + "x" + std::to_string(pic.h));
    std::vector<uint32_t> px[2];
    uint64_t quads[2];
    for (int on = 0; on < 2; ++on) {
      gpu::SetSpriteSkipEmpty(on != 0);
      gpu::Device* d = Open(pic.w, pic.h);
      ASSERT_NE(d, nullptr) << why_;
      gpu::Sprite* s = gpu::CreateSprite(d);
      gpu::Texture* noise = Upload(d, Noise(pic.w, pic.h, 21));
      gpu::Texture* islands = Upload(d, Islands());
      Argb first = Hidden(128, 96, 31), second = Hidden(128, 96, 32);
      Disc(first, 20, 20, 18);
      Fill(second, 70, 50, 128, 96, 33);
      Disc(second, 60, 40, 12);
      gpu::Texture* changing = Upload(d, first);
      // Transparent until the back buffer is copied in.
      gpu::Texture* copy = Upload(d, Hidden(256, 128, 41), nullptr, gpu::kUsageRenderTarget);
      ASSERT_TRUE(s && noise && islands && changing && copy);
      const uint64_t before = gpu::SpriteQuadsDrawn();
      Background(d, s, noise);
      gpu::Surface* back = gpu::GetBackBuffer(d);
      gpu::Surface* level = copy->GetSurfaceLevel(0);
      gpu::Rect from{10, 20, 266, 148};
      ASSERT_TRUE(back && level);
      EXPECT_TRUE(gpu::StretchRect(d, back, &from, level, nullptr));
      level->Release();
      back->Release();

      ASSERT_TRUE(s->Begin(gpu::kSpriteAlphaBlend));
      auto draw = [&](gpu::Texture* t, const gpu::Rect* src, float x, float y, uint32_t colour, float z = 0) {
        const plat::Vec3 at{x, y, z};
        EXPECT_TRUE(s->Draw(t, src, nullptr, &at, colour));
      };
      const gpu::Rect part{13, 7, 201, 250}, corner{250, 200, 300, 250};
      draw(islands, nullptr, 100, 50, 0xFFFFFFFF);
      draw(islands, &part, 420, 290, 0xFFFFFFFF);
      draw(islands, nullptr, 150, 90, 0x80FF4020);  // tinted, over the first
      draw(islands, nullptr, -37, float(pic.h - 120), 0xFFFFFFFF);
      draw(islands, nullptr, float(pic.w - 150), -90, 0xFFFFFFFF);
      draw(islands, &corner, float(pic.w - 49), float(pic.h - 49), 0xFFFFFFFF);
      draw(islands, nullptr, 300.5f, 100, 0xFFFFFFFF);  // filtered
      draw(changing, nullptr, 500, 200, 0xFFFFFFFF);
      draw(copy, nullptr, 520, 230, 0xC0FFFFFF);
      ASSERT_TRUE(s->End());
      // Rewritten after its first draw: what shows moves to blocks that
      // were empty.
      Upload(d, second, changing);
      ASSERT_TRUE(s->Begin(gpu::kSpriteAlphaBlend | gpu::kSpriteSortDepthFrontToBack));
      draw(changing, nullptr, 510, 190, 0xFFFFFFFF, 0.5f);
      draw(islands, nullptr, 480, 170, 0xFF80FF80, 0.2f);  // sorted first
      draw(changing, nullptr, 100, 300, 0xFFFFFFFF, 0.7f);
      ASSERT_TRUE(s->End());
      // Design pixels: translated, then scaled to the picture.
      const float k = float(pic.w) / 1280.0f;
      ASSERT_TRUE(s->Begin(gpu::kSpriteAlphaBlend | gpu::kSpriteSortDepthFrontToBack));
      auto placed = [&](gpu::Texture* t, float x, float y, uint32_t colour) {
        plat::Matrix at, scale;
        plat::MatrixTranslation(&at, x, y, 0);
        plat::MatrixScaling(&scale, k, k, 1);
        plat::MatrixMultiply(&at, &at, &scale);
        s->SetTransform(at);
        EXPECT_TRUE(s->Draw(t, nullptr, nullptr, nullptr, colour));
      };
      placed(islands, 0, 0, 0xFFFFFFFF);
      placed(islands, 333, 211, 0xFFFFFFFF);
      placed(islands, 1100, 600, 0xA0FFC080);  // reaching past the picture
      placed(changing, 701, 405, 0xFFFFFFFF);
      placed(copy, 800, 100, 0xFFFFFFFF);
      ASSERT_TRUE(s->End());
      EXPECT_TRUE(d->EndScene());
      quads[on] = gpu::SpriteQuadsDrawn() - before;
      ASSERT_TRUE(d->ReadBackBuffer(px[on]));
      for (gpu::Texture* t : {noise, islands, changing, copy}) t->Release();
      delete s;
      gpu::DestroyDevice(d);
    }
    EXPECT_EQ(quads[0], 18u);
    EXPECT_GT(quads[1], quads[0]);  // pieces of the islands: it did skip
    ASSERT_EQ(px[0].size(), size_t(pic.w) * size_t(pic.h));
    EXPECT_EQ(Differ(px[0], px[1]), 0u);
  }
}

}  // namespace
