#include "tools/lib/system_images.h"

#include <gtest/gtest.h>

#include "graphics/psd.h"

namespace {

// Coverage (sum of alpha) of the cell of one byte in the font sheet.
uint64_t CellInk(const PsdLayer& l, int byte) {
  const int cell = byte - 32, cx = cell % 16 * 20, cy = cell / 16 * 20;
  uint64_t sum = 0;
  for (int y = cy; y < cy + 20; ++y)
    for (int x = cx; x < cx + 20; ++x) sum += l.pixels[size_t(y) * size_t(l.width) + size_t(x)] >> 24;
  return sum;
}

TEST(SystemImages, FontSheetHoldsAsciiAndHalfWidthKatakanaAtTheirBytes) {
  auto file = tools::MakeFontPsd();
  ASSERT_FALSE(file.empty());
  ASSERT_EQ(GetPsdLayerNum(file.data(), file.size()), 1);
  auto l = ReadPsdLayer(file.data(), file.size(), 0);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->width, 320);
  EXPECT_EQ(l->height, 280);
  for (int byte : {int('A'), int('g'), int('0'), int('%'), int('~'), 0xB1 /* ｱ */, 0xDF /* ﾟ */}) EXPECT_GT(CellInk(*l, byte), 500u) << byte;
  for (int byte : {int(' '), 0x7F, 0x80, 0xA0, 0xE0, 0xFF}) EXPECT_EQ(CellInk(*l, byte), 0u) << byte;
  // White glyphs: every inked pixel is white.
  for (uint32_t p : l->pixels)
    if (p) ASSERT_EQ(p & 0xFFFFFF, 0xFFFFFFu);
  // Descenders stay inside their cells: the underscore is drawn, low in its cell.
  uint64_t low = 0;
  const int ucx = ('_' - 32) % 16 * 20, ucy = ('_' - 32) / 16 * 20;
  for (int y = ucy + 10; y < ucy + 20; ++y)
    for (int x = ucx; x < ucx + 20; ++x) low += l->pixels[size_t(y) * size_t(l->width) + size_t(x)] >> 24;
  EXPECT_GT(low, 500u);
  EXPECT_EQ(low, CellInk(*l, '_'));
  // 'i' and 'W' differ: the cells really hold their own glyphs.
  EXPECT_NE(CellInk(*l, 'i'), CellInk(*l, 'W'));
}

TEST(SystemImages, FadeAndCaptureDocuments) {
  for (auto file : {tools::MakeFadePsd(), tools::MakeCrossFadePsd(), tools::MakeCapturePsd()}) {
    auto l = ReadPsdLayer(file.data(), file.size(), 0);
    ASSERT_TRUE(l);
    for (uint32_t p : l->pixels) ASSERT_EQ(p, 0xFFFFFFFFu);
  }
  auto fade = tools::MakeFadePsd();
  EXPECT_EQ(ReadPsdLayer(fade.data(), fade.size(), 0)->width, 64);
}

}  // namespace
