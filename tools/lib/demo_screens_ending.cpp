#include "tools/lib/demo_screens_ending.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/game_texts.h"
#include "tools/lib/demo_builder.h"
#include "tools/lib/demo_canvas.h"
#include "tools/lib/psd_writer.h"
#include "tools/lib/system_images.h"

namespace tools {

namespace {

constexpr int32_t kW = 1280, kH = 720;
constexpr uint32_t kEmber = 0xFFE07040;
// Shadows of words on the opaque screens (the glyphs replace pixels, so a
// translucent shadow would make holes).
constexpr uint32_t kShadow = 0xFF05070E;

// The game's text layout: the debug font's 20-pixel cells, the ranking rows
// from (96, 164) and the name-entry rows from (96, 176), 48 apart.
constexpr float kTextX = 96, kCell = 20;
constexpr float kRankingTop = 164, kEntryTop = 176, kRowStep = 48;
constexpr int32_t kRowChars = 25;  // "%2d %s %08d ST %s" with an 8-character name
// The ranking's prompt "     PUSH ANY BUTTON" at (96, 644): its fifteen
// letters after the five spaces.
constexpr int32_t kPromptX = int32_t(kTextX + 5 * kCell), kPromptY = 644;
constexpr float kGridX = 693, kGridY = 155, kGridStep = 31.7f;
constexpr int32_t kGridCursor = 32;
constexpr int32_t kEndingTop = kEndingWordsTop;

std::vector<uint8_t> Opaque(const std::string& layer, const Canvas& c) { return CanvasPsd(layer, c); }

std::vector<uint8_t> Cropped(const std::string& layer, const Canvas& c) {
  return WritePsdLayers(c.w, c.h, {PsdLayerCroppedFromArgb(layer, 0, 0, c.w, c.h, c.px, 1)});
}

// Headings over the row texts' columns, a plate behind them and a faint
// rule under every row.
// bottom: the plate's margin under the last row.
void RowTable(Canvas& c, float top, int32_t bottom = 20) {
  const int32_t x0 = int32_t(kTextX) - 20, y0 = int32_t(top) - 20;
  const int32_t w = int32_t(kCell) * kRowChars + 40, h = int32_t(kRowStep) * 9 + int32_t(kCell) + 20 + bottom;
  c.Panel(x0, y0, w, h);
  for (int i = 0; i < 9; ++i) c.BlendRect(x0 + 14, int32_t(top + kRowStep * float(i)) + 34, w - 28, 1, 0x40F2E6C8);
  const struct {
    int col;
    const char* word;
  } heads[] = {{0, "NO"}, {3, "NAME"}, {12, "SCORE"}, {21, "STAGE"}};
  for (const auto& h2 : heads) c.Text(kTextX + kCell * float(h2.col), y0 - 30, h2.word, 1.0f, kDemoBrass, kShadow);
}

// A glyph of the debug font's sheet (what the name will look like once
// entered), its coverage as the alpha of colour c, with its cell at (x, y).
void SheetGlyph(Canvas& c, const std::vector<uint32_t>& sheet, int32_t x, int32_t y, uint8_t ch, uint32_t colour) {
  if (ch < 32 || sheet.empty()) return;
  const int32_t cell = ch - 32;
  const int32_t sx = (cell % kFontCols) * kFontCell, sy = (cell / kFontCols) * kFontCell;
  for (int32_t j = 0; j < kFontCell; ++j)
    for (int32_t i = 0; i < kFontCell; ++i) {
      const uint32_t a = sheet[size_t(sy + j) * kFontCols * kFontCell + size_t(sx + i)] >> 24;
      if (a) c.Blend(x + i, y + j, (a * (colour >> 24) / 255) << 24 | (colour & 0xFFFFFF));
    }
}

// The delete cell's mark: an arrow pointing left.
void DeleteMark(Canvas& c, int32_t x, int32_t y, uint32_t colour) {
  for (int32_t j = 0; j < 13; ++j) {
    const int32_t half = j < 7 ? j : 12 - j;
    c.Rect(x + 6 - half, y + 9 + j, half + 1, 1, colour);
  }
  c.Rect(x + 6, y + 14, 16, 3, colour);
}

// The end cell's mark: a tick.
void EndMark(Canvas& c, int32_t x, int32_t y, uint32_t colour) {
  for (int32_t i = 0; i < 6; ++i) c.Rect(x + 4 + i, y + 14 + i, 3, 3, colour);
  for (int32_t i = 0; i < 12; ++i) c.Rect(x + 10 + i, y + 19 - i, 3, 3, colour);
}

}  // namespace

float NameEntryCellX(int32_t column) { return kGridX + kGridStep * float(column); }
float NameEntryCellY(int32_t row) { return kGridY + kGridStep * float(row); }

namespace {

// The ending's words in the open sky above the ship's way home, over a
// dark ribbon so they read on any sky; the final score's plate sits below.
std::vector<uint8_t> EndingPsd(const std::string& layer, const std::string& line1, const std::string& line2) {
  Canvas c(kW, kH);
  for (int32_t y = kEndingTop - 24; y < kEndingTop + 190; ++y) {
    const float t = std::min(1.0f, std::min(float(y - kEndingTop + 24), float(kEndingTop + 189 - y)) / 24.0f);
    c.BlendRect(0, y, kW, 1, uint32_t(std::lround(120.0f * t)) << 24);
  }
  c.TextCentred(kEndingTop, "THE END", 4.0f, kDemoBrass, kDemoShadow);
  c.TextCentred(kEndingTop + 104, line1, 1.2f, kDemoCream, kDemoShadow);
  c.TextCentred(kEndingTop + 138, line2, 1.2f, kDemoCream, kDemoShadow);
  return Cropped(layer, c);
}

}  // namespace

std::vector<uint8_t> MakeEndingPsd() {
  return EndingPsd("ending", "the brass rival slipped away into the clouds", "- it will be back -");
}

std::vector<uint8_t> MakeAltEndingPsd() {
  return EndingPsd("ending_alt", "the brass rival is down, the skies are quiet again", "- thank you for flying -");
}

std::vector<uint8_t> MakeNameEntryPsd() {
  Canvas c(kW, kH);
  c.Gradient(kDemoNight, kDemoDusk);
  c.TextCentred(40, "NEW RECORD", 2.4f, kDemoBrass, kShadow);
  c.TextCentred(92, "enter your name", 1.2f, kDemoCream, kShadow);
  RowTable(c, kEntryTop);

  // The grid: a plate per cell under where the game's cursor frames it, the
  // cell's character in the debug font's own glyph.
  std::vector<uint32_t> sheet;
  if (!RenderFontSheet(sheet)) sheet.clear();
  c.Panel(int32_t(kGridX) - 14, int32_t(kGridY) - 14, int32_t(kGridStep * 15) + kGridCursor + 28,
          int32_t(kGridStep * 10) + kGridCursor + 28);
  for (int32_t row = 0; row <= 10; ++row)
    for (int32_t col = 0; col < 16; ++col) {
      if (row == 10 && col < 14) continue;
      const int32_t x = int32_t(std::lround(NameEntryCellX(col))), y = int32_t(std::lround(NameEntryCellY(row)));
      c.BlendRect(x + 3, y + 3, kGridCursor - 6, kGridCursor - 6, 0x30F2E6C8);
      if (row == 10) {
        if (col == 14) DeleteMark(c, x, y, kEmber);
        else EndMark(c, x, y, kDemoBrass);
        continue;
      }
      const int32_t inset = (kGridCursor - kFontCell) / 2;
      SheetGlyph(c, sheet, x + inset, y + inset, GetNameEntryChar(col, row), kDemoCream);
    }
  // What the two marks do, under the grid.
  const int32_t legendY = int32_t(NameEntryCellY(11)) + 24;
  DeleteMark(c, int32_t(kGridX), legendY - 6, kEmber);
  c.Text(kGridX + 34, legendY, "DELETE", 1.0f, kDemoCream, kShadow);
  EndMark(c, int32_t(kGridX) + 190, legendY - 6, kDemoBrass);
  c.Text(kGridX + 224, legendY, "END", 1.0f, kDemoCream, kShadow);
  c.TextCentred(676, "ARROWS  MOVE      Z  ENTER", 1.0f, kDemoCream, kShadow);
  return Opaque("name_entry", c);
}

std::vector<uint8_t> MakeGameOverPsd() {
  Canvas c(kW, kH);
  c.Gradient(0xFF1C070A, kDemoNight);
  c.Cog(210, 560, 70, kDemoBrassDark);
  c.Cog(1060, 170, 90, kDemoBrassDark);
  c.Cog(1150, 300, 40, kDemoBrassDark);
  c.TextCentred(280, "GAME OVER", 5.0f, kDemoBrass, kShadow);
  c.Rect(330, 398, 620, 5, kDemoBrass);
  c.TextCentred(430, "the clockwork winds down", 1.5f, kDemoCream, kShadow);
  return Opaque("game_over", c);
}

std::vector<uint8_t> MakeRankingPsd() {
  Canvas c(kW, kH);
  c.Gradient(kDemoNight, kDemoDusk);
  c.TextCentred(30, "RANKING", 2.4f, kDemoBrass, kShadow);
  RowTable(c, kRankingTop, 10);  // room under it for the prompt's plate
  c.Cog(930, 330, 120, kDemoBrassDark);
  c.Cog(1110, 500, 70, kDemoBrassDark);
  c.Cog(1090, 190, 45, kDemoBrassDark);
  c.TextAt(1040, 610, "THE BEST PILOTS", 1.5f, kDemoCream, kShadow);  // clear of the prompt's plate
  // The game blinks its prompt in pure red under the table: black is the
  // plainest ground for it (red on navy was hard to read). The keys it
  // means follow it on the same plate and stay while it blinks.
  const int32_t plateW = int32_t(kRankingKeysX + Canvas::Width(kRankingKeys, 1.0f)) - kPromptX + 36;
  c.Rect(kPromptX - 18, kPromptY - 6, plateW, int32_t(kCell) + 12, 0xFF000000);
  c.Frame(kPromptX - 18, kPromptY - 6, plateW, int32_t(kCell) + 12, 2, kDemoBrassDark);
  c.Text(kRankingKeysX, kRankingKeysY, kRankingKeys, 1.0f, kDemoCream);
  return Opaque("ranking", c);
}

void AddEndingScreens(DemoBuilder& b) {
  b.Flow("I029", b.Picture("name_entry.psd", MakeNameEntryPsd(), "name_entry"));
  b.Flow("I014", b.Picture("game_over.psd", MakeGameOverPsd(), "game_over"));
  b.Flow("I018", b.Picture("ranking.psd", MakeRankingPsd(), "ranking"));
}

}  // namespace tools
