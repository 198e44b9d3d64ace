// Sprite batches on the GL device skip their textures' fully transparent
// blocks: the same pixels as drawing every quad whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "platform/gpu_gl.h"
#include "platform/gpu_sprite.h"
#include "platform/gpu_texture.h"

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

bool HaveDisplay() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

class GlSpriteSkip : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  }
  void TearDown() override { gpu::SetSpriteSkipEmpty(true); }

  gpu::Device* Open(int w, int h) {
    gpu::PresentParams pp;
    pp.backBufferWidth = uint32_t(w);
    pp.backBufferHeight = uint32_t(h);
    gpu::Device* d = nullptr;
    for (int attempt = 0; attempt < 2 && !d; ++attempt) d = gpu::gl::CreateDevice(pp, attempt);
    return d;
  }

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
};

TEST_F(GlSpriteSkip, EmptyBlocksFollowTheContents) {
  gpu::Device* d = Open(64, 64);
  ASSERT_NE(d, nullptr);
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

// One draw over the background at a time: how many quads it takes, and
// that it leaves the pixels of the whole quad.
TEST_F(GlSpriteSkip, DrawsOnlyTheBlocksThatShow) {
  constexpr int kW = 640, kH = 360;
  gpu::Device* d = Open(kW, kH);
  ASSERT_NE(d, nullptr);
  gpu::Sprite* s = gpu::CreateSprite(d);
  gpu::Texture* noise = Upload(d, Noise(kW, kH, 1));
  // 8 x 4 blocks of 32: a 2 x 2 square of blocks, one faint texel alone,
  // the bottom row whole.
  Argb a = Hidden(256, 128, 9);
  Fill(a, 32, 0, 96, 64, 2);
  a.at(170, 33) = 0x01FFFFFFu;
  Fill(a, 0, 96, 256, 128, 4);
  gpu::Texture* tex = Upload(d, a);
  ASSERT_TRUE(s && noise && tex);
  plat::Matrix twice;
  plat::MatrixIdentity(&twice);
  twice.m[0][0] = twice.m[1][1] = 2;
  struct Case {
    const char* what;
    uint32_t flags;
    gpu::Rect src;
    float x, y;
    bool scaled;
    uint32_t colour;
    uint64_t quads;  // with the skip on
  } cases[] = {
      {"whole", gpu::kSpriteAlphaBlend, {0, 0, 256, 128}, 20, 30, false, 0xFFFFFFFF, 3},
      {"off the grid of blocks", gpu::kSpriteAlphaBlend, {40, 10, 200, 100}, 301, 7, false, 0xFFFFFFFF, 3},
      {"tinted", gpu::kSpriteAlphaBlend, {0, 0, 256, 128}, 100, 200, false, 0x80FF4020, 3},
      {"nothing shows", gpu::kSpriteAlphaBlend, {100, 0, 160, 32}, 5, 5, false, 0xFFFFFFFF, 0},
      {"one faint texel", gpu::kSpriteAlphaBlend, {160, 32, 192, 64}, 5, 5, false, 0xFFFFFFFF, 1},
      {"off the left and bottom", gpu::kSpriteAlphaBlend, {0, 0, 256, 128}, -50, 300, false, 0xFFFFFFFF, 3},
      {"off the right and top", gpu::kSpriteAlphaBlend, {0, 0, 256, 128}, 500, -70, false, 0xFFFFFFFF, 3},
      {"between pixels", gpu::kSpriteAlphaBlend, {0, 0, 256, 128}, 20.5f, 30, false, 0xFFFFFFFF, 1},
      {"scaled", gpu::kSpriteAlphaBlend, {0, 0, 256, 128}, 20, 30, true, 0xFFFFFFFF, 1},
      {"opaque batch", 0, {0, 0, 256, 128}, 20, 30, false, 0xFFFFFFFF, 1},
      {"past the texture", gpu::kSpriteAlphaBlend, {200, 64, 300, 128}, 20, 30, false, 0xFFFFFFFF, 1},
      {"one texel past it", gpu::kSpriteAlphaBlend, {32, 32, 257, 64}, 20, 30, false, 0xFFFFFFFF, 1},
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
      if (c.scaled) s->SetTransform(twice);
      const plat::Vec3 at{c.x, c.y, 0};
      const uint64_t before = gpu::SpriteQuadsDrawn();
      ASSERT_TRUE(s->Draw(tex, &c.src, nullptr, &at, c.colour));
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
  noise->Release();
  delete s;
  gpu::DestroyDevice(d);
}

// A frame of many draws in batches, overlapping in order, with a texture
// rewritten between its draws and one copied into from the back buffer,
// at the largest and smallest picture sizes.
TEST_F(GlSpriteSkip, FrameOfBatchesLooksAsWithWholeQuads) {
  struct Picture {
    int w, h;
  };
  for (const Picture& pic : {Picture{1280, 720}, Picture{640, 360}}) {
    SCOPED_TRACE(std::to_string(pic.w) + "x" + std::to_string(pic.h));
    std::vector<uint32_t> px[2];
    uint64_t quads[2];
    for (int on = 0; on < 2; ++on) {
      gpu::SetSpriteSkipEmpty(on != 0);
      gpu::Device* d = Open(pic.w, pic.h);
      ASSERT_NE(d, nullptr);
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
      EXPECT_TRUE(d->EndScene());
      quads[on] = gpu::SpriteQuadsDrawn() - before;
      ASSERT_TRUE(d->ReadBackBuffer(px[on]));
      for (gpu::Texture* t : {noise, islands, changing, copy}) t->Release();
      delete s;
      gpu::DestroyDevice(d);
    }
    EXPECT_EQ(quads[0], 13u);
    EXPECT_GT(quads[1], quads[0]);  // pieces of the islands: it did skip
    ASSERT_EQ(px[0].size(), size_t(pic.w) * size_t(pic.h));
    EXPECT_EQ(Differ(px[0], px[1]), 0u);
  }
}

}  // namespace
