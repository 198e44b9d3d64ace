/*
 * Builds small PSD files in memory, hands them to the image set on a recording device and reads
 * back what came out. Each layer becomes an entry under its index, with a position, a name to look
 * up and, where it has pixels and the upload worked, a texture. Textures are larger than their
 * layers when a side is not a power of two, so the tests check the padding too. The last test
 * separates a refused document, where creation fails, from a failed upload, where the entry stays
 * without a texture.
 */
#include "graphics/image_set.h"

#include <gtest/gtest.h>

#include "platform/gpu.h"
#include "platform/gpu_texture.h"
#include "platform/msgbox.h"
#include "tools/lib/psd_writer.h"

namespace {

TEST(ImageSet, LayersBecomePowerOfTwoTexturesWithTheirPlaces) {
  gpu::Device dev(gpu::Backend::Recorder);
  std::vector<tools::PsdLayerSpec> layers;
  // The sides round up separately: 100 becomes 128 and 37 becomes 64. The negative left edge must
  // survive as a signed position.
  layers.push_back(tools::PsdLayerFromArgb("a", -20, 7, 100, 37, std::vector<uint32_t>(100 * 37, 0xFF112233), 1));
  layers.push_back(tools::PsdLayerFromArgb("big", 0, 0, 256, 256, std::vector<uint32_t>(256 * 256, 0x80FFFFFF), 0));
  layers.push_back(tools::PsdLayerFromArgb("empty", 5, 5, 0, 3, {}, 1));
  layers.push_back(tools::PsdLayerFromArgb(std::string(31, 'x') + "1", 0, 0, 1, 1, {0xFF000000}, 0));
  layers.push_back(tools::PsdLayerFromArgb("a", 0, 0, 1, 1, {0xFF000000}, 0));
  auto file = tools::WritePsdLayers(640, 480, layers);

  DX9_CImageSet set;
  ASSERT_TRUE(set.Create(&dev, file.data(), file.size()));
  ASSERT_EQ(set.Count(), 5);
  gpu::Texture* t = set.GetTexture(0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Width(), 128u);
  EXPECT_EQ(t->Height(), 64u);
  std::vector<uint32_t> px;
  ASSERT_TRUE(gpu::ReadTexture(t, px));
  // Pixel (99, 36) is the last one of the layer; (100, 0) and (0, 37) are already padding and must
  // be zero.
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 128; ++x)
      ASSERT_EQ(px[y * 128 + x], (x < 100 && y < 37) ? 0xFF112233u : 0u) << x << "," << y;
  EXPECT_EQ(set.GetTexture(1)->Width(), 256u);
  EXPECT_EQ(set.GetTexture(1)->Height(), 256u);
  EXPECT_EQ(set.GetTexture(2), nullptr);  // empty layer: an entry without texture
  EXPECT_EQ(set.GetLayer(2)->height, 3);
  EXPECT_EQ(set.GetX(0), -20);
  EXPECT_EQ(set.GetY(0), 7);
  EXPECT_EQ(set.GetTexture(5), nullptr);
  EXPECT_EQ(set.GetX(5), 0);
  EXPECT_EQ(set.GetY(5), 0);
  EXPECT_EQ(set.FindLayer("a"), 0);  // the lower of two equal names
  EXPECT_EQ(set.FindLayer((std::string(31, 'x') + "2").c_str()), 3);  // equal in the first 31 bytes
  EXPECT_EQ(set.FindLayer("nope"), -1);
  // The scale is applied when the position is asked for, so changing it after creation still turns
  // -20 into -10.
  set.m_ScaleX = 0.5f;
  EXPECT_EQ(set.GetX(0), -10);
}

// A layer without colour or alpha channels is a white texture, and the
// other layers of its document keep theirs.
TEST(ImageSet, ALayerWithoutColourChannelsIsWhiteBesideTheOthers) {
  gpu::Device dev(gpu::Backend::Recorder);
  tools::PsdLayerSpec white;
  white.right = 3;
  white.bottom = 2;
  auto file = tools::WritePsdLayers(8, 8, {white, tools::PsdLayerFromArgb("b", 0, 0, 1, 1, {0xFF123456}, 0)});
  DX9_CImageSet set;
  ASSERT_TRUE(set.Create(&dev, file.data(), file.size()));
  ASSERT_EQ(set.Count(), 2);
  std::vector<uint32_t> px;
  ASSERT_NE(set.GetTexture(0), nullptr);
  ASSERT_TRUE(gpu::ReadTexture(set.GetTexture(0), px));
  // Three pixels per row in a texture four wide: the fourth of each row is transparent padding,
  // not white.
  EXPECT_EQ(px, (std::vector<uint32_t>{~0u, ~0u, ~0u, 0, ~0u, ~0u, ~0u, 0}));
  ASSERT_NE(set.GetTexture(1), nullptr);
  ASSERT_TRUE(gpu::ReadTexture(set.GetTexture(1), px));
  EXPECT_EQ(px, std::vector<uint32_t>{0xFF123456u});
}

TEST(ImageSet, RefusedDocumentAndUploadFailures) {
  gpu::Device dev(gpu::Backend::Recorder);
  auto good = tools::WritePsdLayers(8, 8, {tools::PsdLayerFromArgb("a", 0, 0, 4, 4, std::vector<uint32_t>(16, ~0u), 1)});
  DX9_CImageSet set;
  auto bad = good;
  // The header holds the depth as a big-endian 16-bit number in bytes 22 and 23, so this changes
  // the low byte from 8 to 16.
  bad[23] = 16;  // depth
  EXPECT_FALSE(set.Create(&dev, bad.data(), bad.size()));
  EXPECT_EQ(set.Count(), 0);
  // The tail after the layer section is 198 bytes here (4, then 2 + 8 * 8 * 3), so cutting 200
  // reaches into the layers.
  auto cut = std::vector<uint8_t>(good.begin(), good.end() - 200);
  EXPECT_FALSE(set.Create(&dev, cut.data(), cut.size()));

  plat::RecordingMsgBoxSink sink;
  plat::SetMsgBoxSink(&sink);
  dev.FailStep("CreateTextureSysMem");
  ASSERT_TRUE(set.Create(&dev, good.data(), good.size()));
  EXPECT_EQ(set.GetTexture(0), nullptr);
  ASSERT_EQ(sink.Entries().size(), 1u);
  EXPECT_EQ(sink.Entries()[0].text, "２Ｄ表示のテクスチャの確保に失敗しました。");
  EXPECT_EQ(sink.Entries()[0].caption, "Error!!");
  // The first failure has to be cleared, or the second run would stop at the same step again.
  dev.ClearFailures();
  dev.FailStep("CreateTexture");
  ASSERT_TRUE(set.Create(&dev, good.data(), good.size()));
  EXPECT_EQ(set.GetTexture(0), nullptr);
  EXPECT_EQ(sink.Entries().size(), 1u);  // not reported
  // The sink is a local object, so it is taken out before it goes out of scope.
  plat::SetMsgBoxSink(nullptr);
}

}  // namespace
