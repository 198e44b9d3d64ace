/*
 * Draws a fixed-width Japanese font into a grid of cells and packs that sheet, along with three
 * plain white tiles, as one-layer PSD files. RenderFontSheet fills the pixels, MakeFontPsd wraps
 * them, and WriteSystemImages puts all results on disk. A missing font travels up as false, then
 * as an empty byte vector, then as false again.
 */
#include "tools/lib/system_images.h"

#include <algorithm>
#include <memory>

#include "platform/files.h"
#include "platform/font.h"
#include "tools/lib/psd_writer.h"

namespace tools {
namespace {

// The character a byte of the sheet shows: ASCII, and 0xA1..0xDF as the
// half-width katakana of code page 932. Others stay empty.
uint32_t CodePointOf(int byte) {
  if (byte >= 0x21 && byte <= 0x7E) return uint32_t(byte);
  // The offset keeps the code page order: 0xB1 becomes 0xFF61 + 0x10 = 0xFF71.
  if (byte >= 0xA1 && byte <= 0xDF) return 0xFF61u + uint32_t(byte - 0xA1);
  return 0;
}

std::vector<uint8_t> OneLayer(const std::string& name, int w, int h, uint32_t argb) {
  return WritePsdLayers(w, h, {PsdLayerFromArgb(name, 0, 0, w, h, std::vector<uint32_t>(size_t(w) * h, argb), 1)});
}

}  // namespace

bool RenderFontSheet(std::vector<uint32_t>& argb) {
  // The largest size whose tallest ascent and deepest descent (underscore,
  // g, j, p, q, y, braces) both fit in a cell.
  std::unique_ptr<plat::FontFace> face;
  int ascent = 0, descent = 0;
  for (int size = 18; size >= 12; --size) {
    face = plat::FontFace::OpenJapaneseMono(size);
    if (!face) return false;
    // Both maxima only grow, so values from the larger size must be cleared before measuring this
    // one.
    ascent = 0, descent = 0;
    for (int byte = 32; byte < 256; ++byte) {
      plat::GlyphBitmap g;
      const uint32_t cp = CodePointOf(byte);
      if (cp == 0 || !face->Render(cp, &g) || g.rows == 0) continue;
      ascent = std::max(ascent, g.top);
      descent = std::max(descent, g.rows - g.top);
    }
    // If even size 12 is too tall, the loop ends with that face and its measurements, and drawing
    // clips the excess.
    if (ascent + descent <= kFontCell) break;
  }
  const int w = kFontCols * kFontCell, h = kFontRows * kFontCell;
  argb.assign(size_t(w) * h, 0);
  // Spare height is halved above and below: ascent 14 and descent 4 give 14 + 2 / 2 = 15.
  const int baseline = ascent + std::max(0, kFontCell - ascent - descent) / 2;
  for (int byte = 32; byte < 256; ++byte) {
    const uint32_t cp = CodePointOf(byte);
    plat::GlyphBitmap g;
    if (cp == 0 || !face->Render(cp, &g)) continue;
    // Byte 65 is cell 33: column 1, row 2, so its corner is (20, 40).
    const int cell = byte - 32;
    const int cx = (cell % kFontCols) * kFontCell, cy = (cell / kFontCols) * kFontCell;
    const int ox = cx + (kFontCell - g.advance) / 2 + g.left, oy = cy + baseline - g.top;
    for (int y = 0; y < g.rows; ++y)
      for (int x = 0; x < g.width; ++x) {
        const int px = ox + x, py = oy + y;
        // Clipping to the cell keeps overhanging glyphs out of their neighbours and the index
        // inside the sheet.
        if (px < cx || py < cy || px >= cx + kFontCell || py >= cy + kFontCell) continue;
        const uint8_t a = g.coverage[size_t(y) * size_t(g.width) + size_t(x)];
        if (a) argb[size_t(py) * size_t(w) + size_t(px)] = uint32_t(a) << 24 | 0xFFFFFFu;
      }
  }
  return true;
}

std::vector<uint8_t> MakeFontPsd() {
  std::vector<uint32_t> px;
  if (!RenderFontSheet(px)) return {};
  const int w = kFontCols * kFontCell, h = kFontRows * kFontCell;
  return WritePsdLayers(w, h, {PsdLayerFromArgb("font", 0, 0, w, h, px, 1)});
}

std::vector<uint8_t> MakeFadePsd() { return OneLayer("fade", 64, 64, 0xFFFFFFFF); }
std::vector<uint8_t> MakeCrossFadePsd() { return OneLayer("crossfade", 16, 16, 0xFFFFFFFF); }
std::vector<uint8_t> MakeCapturePsd() { return OneLayer("capture", 16, 16, 0xFFFFFFFF); }

bool WriteSystemImages(const std::string& folder) {
  if (!plat::CreateDirectories(folder)) return false;
  const std::vector<uint8_t> font = MakeFontPsd();
  // Checked before the first write, so without a font the folder exists but no image is written.
  if (font.empty()) return false;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } files[] = {{"font.psd", font},
               {"fade.psd", MakeFadePsd()},
               {"crossfade.psd", MakeCrossFadePsd()},
               {"capture.psd", MakeCapturePsd()}};
  for (const auto& f : files)
    if (!plat::WriteWholeFile(folder + "/" + f.name, f.bytes.data(), f.bytes.size())) return false;
  return true;
}

}  // namespace tools
