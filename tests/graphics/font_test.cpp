#include <gtest/gtest.h>

#include <cstring>

#include "graphics/font_debug.h"
#include "graphics/font_gdi.h"
#include "graphics/image_set.h"
#include "platform/font.h"
#include "platform/msgbox.h"
#include "tests/graphics/g2d_fixture.h"

using g2dtest::Solid;
using g2dtest::SpriteWorld;

namespace {

struct FontWorld : SpriteWorld {
  Font_Debug font;
  explicit FontWorld(int texW = 320, int texH = 280) {
    WritePsd("font.psd", {tools::PsdLayerFromArgb("", 0, 0, texW, texH, Solid(texW, texH, ~0u), 1)});
    font.m_FileMgr = &files;
    EXPECT_TRUE(font.Init(&dev, batch(), "tex\\font.psd"));
    font.SetCellSize(20, 20);
  }
  void Draw(const char* text) {
    FontCmd* c = font.m_Cmds.Append();
    c->kind = 'D';
    std::strncpy(c->text, text, sizeof c->text - 1);
  }
  const std::vector<gpu::SpriteDrawRecord>& Last() { return batch()->Batches().back().draws; }
};

TEST(FontDebug, CellsPenAndPercent) {
  FontWorld w;
  ASSERT_NE(w.font.m_Texture, nullptr);
  EXPECT_EQ(w.font.m_Texture->Width(), 512u);
  w.font.AddPos(0, 0);
  w.Draw("A");
  w.Draw("50%%");       // doubled by its writer: one percent sign
  w.Draw("%s%n");       // reaches no formatting: four glyphs
  w.Draw("\x01" "B");   // a control byte draws nothing but moves the pen
  ASSERT_TRUE(w.font.Flush());
  const auto& d = w.Last();
  ASSERT_EQ(d.size(), 1u + 3 + 4 + 1);
  EXPECT_EQ(d[0].src.left, 20);
  EXPECT_EQ(d[0].src.top, 40);
  EXPECT_EQ(d[0].src.right, 40);
  EXPECT_EQ(d[0].src.bottom, 60);
  const int32_t percentLeft = ('%' - 32) % 16 * 20;
  EXPECT_EQ(d[3].src.left, percentLeft);
  EXPECT_EQ(d[4].src.left, percentLeft);
  EXPECT_EQ(d[5].src.left, ('s' - 32) % 16 * 20);
  // Every 'D' starts at the pen of the last 'P': the texts draw over each other.
  for (size_t i : {size_t(0), size_t(1), size_t(4)}) EXPECT_FLOAT_EQ(gpu::SpritePoint(d[i], 0, 0).x, 0) << i;
  EXPECT_FLOAT_EQ(gpu::SpritePoint(d[2], 0, 0).x, 20);
  EXPECT_FLOAT_EQ(gpu::SpritePoint(d[8], 0, 0).x, 20);  // 'B' after the control byte

  w.font.ClearCmds();
  EXPECT_FALSE(w.font.Flush());  // an empty list begins no batch
  EXPECT_EQ(w.batch()->Batches().size(), 1u);
}

TEST(FontDebug, ScaleScreenScaleAndPersistentState) {
  FontWorld w;
  w.font.SetScreenScale(0.5f, 0.5f);
  w.font.AddScale(2, 2);
  w.font.AddPos(10, 10);
  w.font.AddColor(0xFF00FF00);
  w.Draw("AB");
  ASSERT_TRUE(w.font.Flush());
  const auto& d = w.Last();
  ASSERT_EQ(d.size(), 2u);
  plat::Vec2 a = gpu::SpritePoint(d[0], 0, 0), b = gpu::SpritePoint(d[1], 0, 0);
  EXPECT_FLOAT_EQ(a.x, 10);  // (20, 20) at half screen scale
  EXPECT_FLOAT_EQ(a.y, 10);
  EXPECT_FLOAT_EQ(b.x - a.x, 20);  // 2 x 20 units apart, halved
  EXPECT_EQ(d[0].colour, 0xFF00FF00u);

  w.font.ClearCmds();
  w.Draw("A");  // next frame: no 'C', the colour stays
  ASSERT_TRUE(w.font.Flush());
  EXPECT_EQ(w.Last()[0].colour, 0xFF00FF00u);
}

TEST(FontDebug, CellsPastTheTextureAreCut) {
  FontWorld w(64, 32);  // a 64 x 32 texture: one row and a bit of cells
  w.font.AddPos(0, 0);
  w.Draw("!#A");  // cells 1 and 3 of row 0; 'A' is row 2, outside
  ASSERT_TRUE(w.font.Flush());
  const auto& d = w.Last();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[1].src.left, 60);
  EXPECT_EQ(d[1].src.right, 64);
  EXPECT_EQ(d[1].src.bottom, 20);
}

TEST(FontDebug, BoundsAndMissingDocument) {
  FontWorld w;
  for (int i = 0; i < kFontCmdMax + 5; ++i) w.font.Print("%d", i);
  EXPECT_EQ(w.font.m_Cmds.Count(), kFontCmdMax);
  w.font.ClearCmds();
  std::string longText(400, 'x');
  w.font.Print("%s", longText.c_str());
  EXPECT_EQ(std::strlen(w.font.m_Cmds[0].text), 255u);

  plat::RecordingMsgBoxSink sink;
  plat::SetMsgBoxSink(&sink);
  Font_Debug other;
  other.m_FileMgr = &w.files;
  EXPECT_FALSE(other.Init(&w.dev, w.batch(), "tex\\nofont.psd"));
  plat::SetMsgBoxSink(nullptr);
  ASSERT_EQ(sink.Entries().size(), 1u);
  EXPECT_EQ(sink.Entries()[0].text, "フォントデータ読込失敗!!\ntex\\nofont.psd: not found (neither in an archive nor as a file)");
}

TEST(FontGdi, ResolvesAJapaneseMonospaceFontAndBoundsItsList) {
  Font_Gdi gdi;
  ASSERT_TRUE(gdi.Init(nullptr, nullptr));
  plat::GlyphBitmap g;
  ASSERT_TRUE(gdi.m_Font->Render(0x30A2, &g));  // katakana A
  EXPECT_GT(g.width, 0);
  for (int i = 0; i < 300; ++i) gdi.Print("%d", i);
  gdi.SetPos(1, 2);
  EXPECT_EQ(gdi.m_Cmds.Count(), 256);
  gdi.ClearCmds();
  gdi.SetColor(0xFF0000FF);
  EXPECT_EQ(gdi.m_Cmds.Count(), 1);
  EXPECT_EQ(gdi.m_Cmds[0].kind, 'C');
}

}  // namespace
