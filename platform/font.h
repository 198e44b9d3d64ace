// A Japanese monospace outline font (fontconfig + FreeType), the stand-in
// for the GDI font "ＭＳ ゴシック": resolved by family and language, opened
// at a pixel height, glyphs rendered to 8-bit coverage.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

struct GlyphBitmap {
  int32_t width = 0, rows = 0;
  int32_t left = 0, top = 0;  // pen to the bitmap's left edge / top edge above the baseline
  int32_t advance = 0;        // pixels
  std::vector<uint8_t> coverage;  // width x rows, top row first
};

class FontFace {
 public:
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  // The monospace Gothic face for Japanese text at pixelHeight; null when
  // fontconfig finds no face that covers Japanese.
  static std::unique_ptr<FontFace> OpenJapaneseMono(int32_t pixelHeight);

  const std::string& Path() const { return path_; }
  const std::string& Family() const { return family_; }
  int32_t Ascender() const { return ascender_; }    // pixels above the baseline
  int32_t LineHeight() const { return lineHeight_; }
  // False when the face has no glyph for the code point.
  bool Render(uint32_t codepoint, GlyphBitmap* out) const;

 private:
  FontFace() = default;
  struct Impl;
  Impl* impl_ = nullptr;
  std::string path_, family_;
  int32_t ascender_ = 0, lineHeight_ = 0;
};

}  // namespace plat
