#include "graphics/psd.h"

#include "framework/bounded_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "graphics/image_set.h"
#include "platform/gpu.h"
#include "tools/lib/psd_writer.h"

namespace {

using tools::PsdChannelSpec;
using tools::PsdDocSpec;
using tools::PsdLayerSpec;

std::vector<uint32_t> Pattern(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> px(size_t(w) * h);
  for (auto& p : px) {
    p = rng();
    if ((rng() & 3) == 0) p = (p & 0x00FFFFFF) | 0xFF000000;  // some runs of opaque
    if ((rng() & 7) == 0) p &= 0x00FFFFFF;                     // some fully transparent
  }
  for (int i = 0; i + 1 < int(px.size()); i += 5) px[i + 1] = px[i];  // repeats for PackBits
  return px;
}

std::vector<uint32_t> Expected(const std::vector<uint32_t>& in) {
  std::vector<uint32_t> out = in;
  for (auto& p : out)
    if ((p >> 24) == 0) p = 0;
  return out;
}

TEST(Psd, DecodesRawAndPackBitsLayersAtTheirRects) {
  auto a = Pattern(100, 37, 1), b = Pattern(300, 3, 2);
  PsdDocSpec d;
  d.width = 640;
  d.height = 480;
  d.layers.push_back(tools::PsdLayerFromArgb("raw", -20, 5, 100, 37, a, 0));
  d.layers.push_back(tools::PsdLayerFromArgb("packed", 10, 200, 300, 3, b, 1));
  d.negativeCount = true;  // Photoshop's form when the merged alpha is the transparency
  auto file = tools::WritePsd(d);
  ASSERT_EQ(GetPsdLayerNum(file.data(), file.size()), 2);
  auto l0 = ReadPsdLayer(file.data(), file.size(), 0);
  auto l1 = ReadPsdLayer(file.data(), file.size(), 1);
  ASSERT_TRUE(l0 && l1);
  EXPECT_EQ(l0->left, -20);
  EXPECT_EQ(l0->top, 5);
  EXPECT_EQ(l0->width, 100);
  EXPECT_EQ(l0->height, 37);
  EXPECT_EQ(l0->opacity, 255);
  EXPECT_STREQ(l0->name, "raw");
  EXPECT_EQ(l0->pixels, Expected(a));
  EXPECT_EQ(l1->pixels, Expected(b));
  EXPECT_EQ(ReadPsdLayer(file.data(), file.size(), 2), nullptr);
  EXPECT_EQ(ReadPsdLayer(file.data(), file.size(), -1), nullptr);
}

TEST(Psd, ChannelListsNamesAndEmptyRects) {
  PsdDocSpec d;
  d.width = d.height = 8;
  // Five channels: the fifth (a user mask) is not decoded, and the next
  // layer is still found by the declared lengths.
  PsdLayerSpec five = tools::PsdLayerFromArgb(std::string(40, 'N'), 0, 0, 2, 1, {0xFF102030, 0x00405060}, 0);
  PsdChannelSpec mask;
  mask.id = -2;
  mask.encoded = std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7};
  five.channels.push_back(mask);
  d.layers.push_back(five);
  // No alpha channel: opaque.
  d.layers.push_back(tools::PsdLayerFromArgb("opaque", 0, 0, 2, 1, {0x00112233, 0x00445566}, 1, false));
  // Empty rect.
  d.layers.push_back(tools::PsdLayerFromArgb("empty", 3, 3, 0, 4, {}, 1));
  // Only a green channel: missing colour channels read 255.
  PsdLayerSpec green;
  green.right = 1;
  green.bottom = 1;
  green.channels.push_back(PsdChannelSpec{1, 0, {0x80}, {}, {}});
  d.layers.push_back(green);
  auto file = tools::WritePsd(d);
  ASSERT_EQ(GetPsdLayerNum(file.data(), file.size()), 4);

  auto l0 = ReadPsdLayer(file.data(), file.size(), 0);
  ASSERT_TRUE(l0);
  EXPECT_EQ(std::string(l0->name), std::string(31, 'N'));
  EXPECT_EQ(l0->pixels, (std::vector<uint32_t>{0xFF102030, 0}));
  auto l1 = ReadPsdLayer(file.data(), file.size(), 1);
  ASSERT_TRUE(l1);
  EXPECT_EQ(l1->pixels, (std::vector<uint32_t>{0xFF112233, 0xFF445566}));
  auto l2 = ReadPsdLayer(file.data(), file.size(), 2);
  ASSERT_TRUE(l2);
  EXPECT_EQ(l2->width, 0);
  EXPECT_EQ(l2->height, 4);
  EXPECT_TRUE(l2->pixels.empty());
  auto l3 = ReadPsdLayer(file.data(), file.size(), 3);
  ASSERT_TRUE(l3);
  EXPECT_EQ(l3->pixels, (std::vector<uint32_t>{0xFFFF80FF}));
}

// One row of 258 pixels from the four kinds of PackBits header.
TEST(Psd, PackBitsHeaders) {
  std::vector<uint8_t> enc = {0, 0};  // row byte count, skipped
  enc.push_back(0x7F);
  for (int i = 0; i < 128; ++i) enc.push_back(uint8_t(i));
  enc.push_back(0x80);
  enc.push_back(0x81);
  enc.push_back(0xAA);
  enc.push_back(0x80);
  enc.push_back(0xFF);
  enc.push_back(0x55);
  PsdLayerSpec l;
  l.right = 258;
  l.bottom = 1;
  l.channels.push_back(PsdChannelSpec{2, 1, {}, enc, {}});
  auto file = tools::WritePsdLayers(258, 1, {l});
  auto layer = ReadPsdLayer(file.data(), file.size(), 0);
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->pixels.size(), 258u);
  for (int i = 0; i < 128; ++i) ASSERT_EQ(layer->pixels[i], 0xFFFFFF00u | uint32_t(i)) << i;
  for (int i = 128; i < 256; ++i) ASSERT_EQ(layer->pixels[i], 0xFFFFFFAAu) << i;
  EXPECT_EQ(layer->pixels[256], 0xFFFFFF55u);
  EXPECT_EQ(layer->pixels[257], 0xFFFFFF55u);
}

// A new rect whose channels keep only their compression word.
void Resize(PsdDocSpec& d, int32_t right, int32_t bottom) {
  d.layers[0].right = right;
  d.layers[0].bottom = bottom;
  for (auto& c : d.layers[0].channels) c.encoded = std::vector<uint8_t>{};
}

TEST(Psd, RefusedDocumentsAndLayers) {
  auto good = [] {
    PsdDocSpec d;
    d.width = d.height = 4;
    d.layers.push_back(tools::PsdLayerFromArgb("a", 0, 0, 4, 4, std::vector<uint32_t>(16, 0xFF808080), 1));
    return d;
  };
  struct Case {
    const char* what;
    void (*change)(PsdDocSpec&);
    bool docAccepted;
  } cases[] = {
      {"16-bit", [](PsdDocSpec& d) { d.depth = 16; }, false},
      {"CMYK", [](PsdDocSpec& d) { d.mode = 4; }, false},
      {"version 2", [](PsdDocSpec& d) { d.version = 2; }, false},
      {"layer and mask length 0", [](PsdDocSpec& d) { d.layerAndMaskLength = 0; }, false},
      {"layer info length 0", [](PsdDocSpec& d) { d.layerInfoLength = 0; }, false},
      {"extra data past the end", [](PsdDocSpec& d) { d.layers[0].extraLength = 0x7FFFFFFF; }, false},
      {"ZIP channel", [](PsdDocSpec& d) { d.layers[0].channels[1].compression = 2; }, true},
      {"channel length past the end", [](PsdDocSpec& d) { d.layers[0].channels[3].length = 0xFFFFFFF0u; }, true},
      {"channel length too short", [](PsdDocSpec& d) { d.layers[0].channels[0].length = 3; }, true},
      {"negative width", [](PsdDocSpec& d) { d.layers[0].right = -1; }, true},
      {"huge rect", [](PsdDocSpec& d) { Resize(d, 1 << 30, 4); }, true},
      {"area above the limit", [](PsdDocSpec& d) { Resize(d, 20000, 20000); }, true},
      {"run past the row", [](PsdDocSpec& d) {
         d.layers[0].channels[0].encoded = std::vector<uint8_t>{0, 2, 0, 2, 0, 2, 0, 2, 0xFB, 1, 0xFD, 1, 0xFD, 1, 0xFD, 1};
       }, true},
  };
  for (const Case& c : cases) {
    PsdDocSpec d = good();
    c.change(d);
    auto file = tools::WritePsd(d);
    EXPECT_EQ(GetPsdLayerNum(file.data(), file.size()) == 1, c.docAccepted) << c.what;
    EXPECT_EQ(ReadPsdLayer(file.data(), file.size(), 0), nullptr) << c.what;
  }
  auto ok = tools::WritePsd(good());
  EXPECT_NE(ReadPsdLayer(ok.data(), ok.size(), 0), nullptr);
  EXPECT_EQ(GetPsdLayerNum(nullptr, 0), -1);
}

// A layer whose channels hold no colour and no alpha reads 255 in every
// lane: opaque white. The channels it has are still stepped over by their
// declared lengths, so the next layer is found.
TEST(Psd, ALayerWithoutColourOrAlphaChannelsIsOpaqueWhite) {
  const PsdChannelSpec mask{-2, 0, {}, std::vector<uint8_t>{9, 9, 9}, {}};
  const PsdChannelSpec mask3{-3, 1, {}, std::vector<uint8_t>{7}, {}};
  const struct {
    const char* what;
    std::vector<PsdChannelSpec> channels;
  } cases[] = {
      {"no channels", {}},
      {"a user mask", {mask}},
      {"two user masks", {mask3, mask}},
  };
  for (const auto& c : cases) {
    PsdLayerSpec white;
    white.left = 1;
    white.right = 4;
    white.bottom = 2;
    white.channels = c.channels;
    auto file = tools::WritePsdLayers(8, 8, {white, tools::PsdLayerFromArgb("next", 0, 0, 1, 1, {0xFF123456}, 0)});
    auto l0 = ReadPsdLayer(file.data(), file.size(), 0);
    ASSERT_TRUE(l0) << c.what;
    EXPECT_EQ(l0->width, 3) << c.what;
    EXPECT_EQ(l0->height, 2) << c.what;
    EXPECT_EQ(l0->pixels, std::vector<uint32_t>(6, 0xFFFFFFFFu)) << c.what;
    auto l1 = ReadPsdLayer(file.data(), file.size(), 1);
    ASSERT_TRUE(l1) << c.what;
    EXPECT_EQ(l1->pixels, std::vector<uint32_t>{0xFF123456u}) << c.what;
  }
}

// The side and area limits at their edge and one past it. The layers have
// no channels, so a few bytes of file stand for the whole area and nothing
// but the limits decides.
TEST(Psd, SideAndAreaLimits) {
  static_assert(kPsdMaxSide == 30000 && kPsdMaxPixels == 8192u * 8192u);
  const struct {
    int32_t w, h;
    bool read;
  } cases[] = {
      {30000, 1, true},   {30001, 1, false},  // width
      {1, 30000, true},   {1, 30001, false},  // height
      {8192, 8192, true}, {8065, 8321, false},  // area: 8065 x 8321 is the limit + 1
  };
  for (const auto& c : cases) {
    PsdLayerSpec l;
    l.right = c.w;
    l.bottom = c.h;
    auto file = tools::WritePsdLayers(8, 8, {l});
    auto layer = ReadPsdLayer(file.data(), file.size(), 0);
    EXPECT_EQ(layer != nullptr, c.read) << c.w << "x" << c.h;
    if (!layer) continue;
    ASSERT_EQ(layer->pixels.size(), size_t(c.w) * size_t(c.h));
    EXPECT_TRUE(std::all_of(layer->pixels.begin(), layer->pixels.end(), [](uint32_t p) { return p == ~0u; }));
  }
}

// A layer section that exists and counts no layers is a document without
// layers, not a refused one.
TEST(Psd, ALayerSectionCountingNoLayersHasNone) {
  PsdDocSpec d;
  d.width = d.height = 4;
  auto file = tools::WritePsd(d);
  EXPECT_EQ(GetPsdLayerNum(file.data(), file.size()), 0);
  EXPECT_EQ(ReadPsdLayer(file.data(), file.size(), 0), nullptr);
  gpu::Device dev(gpu::Backend::Recorder);
  DX9_CImageSet set;
  ASSERT_TRUE(set.Create(&dev, file.data(), file.size()));
  EXPECT_EQ(set.Count(), 0);
  EXPECT_EQ(set.GetTexture(0), nullptr);
}

TEST(Psd, EveryTruncationIsRefused) {
  PsdDocSpec d;
  d.width = d.height = 16;
  d.layers.push_back(tools::PsdLayerFromArgb("one", 0, 0, 16, 16, Pattern(16, 16, 3), 1));
  d.layers.push_back(tools::PsdLayerFromArgb("two", 2, 2, 5, 7, Pattern(5, 7, 4), 0));
  auto file = tools::WritePsd(d);
  // The merged image after the layer section is not needed.
  size_t layersEnd = file.size() - 2 - 16 * 16 * 3 - 4;
  for (size_t n = 0; n < layersEnd; ++n) {
    std::vector<uint8_t> cut(file.begin(), file.begin() + long(n));
    GetPsdLayerNum(cut.data(), cut.size());
    EXPECT_EQ(ReadPsdLayer(cut.data(), cut.size(), 1), nullptr) << n;
  }
  EXPECT_NE(ReadPsdLayer(file.data(), layersEnd, 1), nullptr);
}

}  // namespace

// A layer with no pixels has no storage: its channels decode to nothing.
TEST(Psd, ChannelOfAnEmptyLayerDecodesWithoutStorage) {
  const uint8_t raw[] = {0x00, 0x00};
  const uint8_t packed[] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  for (int16_t id : {int16_t(0), int16_t(-1), int16_t(5)}) {
    BoundedReader a(raw, sizeof raw);
    EXPECT_TRUE(DecodePsdChannel(a, 3, 0, id, nullptr));
    BoundedReader b(packed, sizeof packed);
    EXPECT_TRUE(DecodePsdChannel(b, 3, 0, id, nullptr));
  }
}
