// Drawing helpers for the demo's pictures: an ARGB canvas with the demo's
// bitmap font, and the palette the screens share. Every picture file of the
// demo (title, HUD, menus, ending, options) draws with these.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// The demo's palette.
inline constexpr uint32_t kDemoBrass = 0xFFD8A846;
inline constexpr uint32_t kDemoBrassDark = 0xFF6A4A1C;
inline constexpr uint32_t kDemoCream = 0xFFF2E6C8;
inline constexpr uint32_t kDemoShadow = 0xC0000000;
inline constexpr uint32_t kDemoNight = 0xFF0C1224;
inline constexpr uint32_t kDemoDusk = 0xFF1E2A48;

// ARGB pixels, top row first.
struct Canvas {
  int32_t w, h;
  std::vector<uint32_t> px;
  Canvas(int32_t width, int32_t height, uint32_t fill = 0) : w(width), h(height), px(size_t(width) * height, fill) {}

  void Put(int32_t x, int32_t y, uint32_t c);
  // Alpha-blends c over the pixel (a canvas of transparent pixels keeps c's alpha).
  void Blend(int32_t x, int32_t y, uint32_t c);
  void Rect(int32_t x, int32_t y, int32_t rw, int32_t rh, uint32_t c);
  void BlendRect(int32_t x, int32_t y, int32_t rw, int32_t rh, uint32_t c);
  // A frame of thickness t inside the rectangle.
  void Frame(int32_t x, int32_t y, int32_t rw, int32_t rh, int32_t t, uint32_t c);
  // Vertical gradient over the whole canvas.
  void Gradient(uint32_t top, uint32_t bottom);
  void Disc(float cx, float cy, float r, uint32_t c);
  void Ring(float cx, float cy, float r0, float r1, uint32_t c);
  // A small cog: a ring with eight teeth around (cx, cy).
  void Cog(float cx, float cy, float r, uint32_t c);
  // A panel: a translucent dark plate with a brass border.
  void Panel(int32_t x, int32_t y, int32_t rw, int32_t rh);

  // One glyph cell (20 x 20 at scale 1) with its top-left at (x, y); bytes
  // 32 to 126.
  void Glyph(int32_t x, int32_t y, uint8_t ch, float scale, uint32_t c);
  static float Advance(float scale) { return 14.0f * scale; }
  static float Width(const std::string& s, float scale) { return Advance(scale) * float(s.size()); }
  // Text whose first glyph starts at x (the glyphs sit 3 units into their cells).
  void Text(float x, int32_t y, const std::string& s, float scale, uint32_t c, uint32_t shadow = 0);
  void TextCentred(int32_t y, const std::string& s, float scale, uint32_t c, uint32_t shadow = 0);
  // Centred on cx.
  void TextAt(float cx, int32_t y, const std::string& s, float scale, uint32_t c, uint32_t shadow = 0);
};

uint32_t MixArgb(uint32_t a, uint32_t b, float t);

// A Photoshop file of one layer holding the whole canvas.
std::vector<uint8_t> CanvasPsd(const std::string& layer, const Canvas& c);
// A Photoshop file of several layers (each its own canvas, at the top-left),
// on a document as large as the largest of them.
std::vector<uint8_t> CanvasesPsd(const std::vector<std::pair<std::string, const Canvas*>>& layers);
// Layers placed at (x, y) of a w x h document: sprites drawn with their
// layer offset show where they were placed.
struct PlacedLayer {
  std::string name;
  int32_t x, y;
  const Canvas* canvas;
};
std::vector<uint8_t> PlacedPsd(int32_t w, int32_t h, const std::vector<PlacedLayer>& layers);

}  // namespace tools
