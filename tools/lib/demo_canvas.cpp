/*
 * Draws the demo's pictures in memory and packs them as layered Photoshop data. Shapes and glyphs
 * end in one of two pixel writers, Put, which overwrites, or Blend, which composites; both clip,
 * so callers may draw partly or wholly outside the canvas. The gradient fills whole rows instead.
 * Finished canvases become file bytes in the three functions at the end.
 */
#include "tools/lib/demo_canvas.h"

#include <algorithm>
#include <cmath>

#include "tools/lib/demo_glyphs.h"
#include "tools/lib/psd_writer.h"

namespace tools {

namespace {
constexpr float kPi = 3.1415927f;
}

// Mixes each 8-bit channel on its own, alpha included: 0x00 to 0xFF at t = 0.5 gives 127.5,
// rounded to 128. t must stay within 0 to 1, or a channel spills into its neighbours.
uint32_t MixArgb(uint32_t a, uint32_t b, float t) {
  auto ch = [&](int shift) {
    float va = float((a >> shift) & 0xFF), vb = float((b >> shift) & 0xFF);
    return uint32_t(std::lround(va + (vb - va) * t)) << shift;
  };
  return ch(24) | ch(16) | ch(8) | ch(0);
}

void Canvas::Put(int32_t x, int32_t y, uint32_t c) {
  if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * w + x] = c;
}

void Canvas::Blend(int32_t x, int32_t y, uint32_t c) {
  if (x < 0 || y < 0 || x >= w || y >= h) return;
  uint32_t& d = px[size_t(y) * w + x];
  float a = float(c >> 24) / 255.0f;
  float da = float(d >> 24) / 255.0f;
  float oa = a + da * (1.0f - a);
  // Both pixels are fully transparent; leaving here avoids a division by zero below.
  if (oa <= 0.0f) return;
  auto ch = [&](int shift) {
    float s = float((c >> shift) & 0xFF), t = float((d >> shift) & 0xFF);
    // Colours are stored unmultiplied, so the weighted sum is divided by the resulting alpha. A
    // half-transparent colour over an empty pixel thus keeps its full hue.
    return uint32_t(std::lround((s * a + t * da * (1.0f - a)) / oa)) << shift;
  };
  d = (uint32_t(std::lround(oa * 255.0f)) << 24) | ch(16) | ch(8) | ch(0);
}

void Canvas::Rect(int32_t x, int32_t y, int32_t rw, int32_t rh, uint32_t c) {
  for (int32_t j = 0; j < rh; ++j)
    for (int32_t i = 0; i < rw; ++i) Put(x + i, y + j, c);
}

void Canvas::BlendRect(int32_t x, int32_t y, int32_t rw, int32_t rh, uint32_t c) {
  for (int32_t j = 0; j < rh; ++j)
    for (int32_t i = 0; i < rw; ++i) Blend(x + i, y + j, c);
}

// The bars overlap at the corners, which leaves no mark because Rect overwrites instead of
// blending.
void Canvas::Frame(int32_t x, int32_t y, int32_t rw, int32_t rh, int32_t t, uint32_t c) {
  Rect(x, y, rw, t, c);
  Rect(x, y + rh - t, rw, t, c);
  Rect(x, y, t, rh, c);
  Rect(x + rw - t, y, t, rh, c);
}

void Canvas::Gradient(uint32_t top, uint32_t bottom) {
  for (int32_t y = 0; y < h; ++y) {
    uint32_t row = MixArgb(top, bottom, h > 1 ? float(y) / float(h - 1) : 0.0f);
    std::fill(px.begin() + size_t(y) * w, px.begin() + size_t(y + 1) * w, row);
  }
}

// An inner radius of -1 lets every distance pass, so the centre is filled too.
void Canvas::Disc(float cx, float cy, float r, uint32_t c) { Ring(cx, cy, -1.0f, r, c); }

void Canvas::Ring(float cx, float cy, float r0, float r1, uint32_t c) {
  for (int32_t y = int32_t(std::floor(cy - r1)); y <= int32_t(std::ceil(cy + r1)); ++y)
    for (int32_t x = int32_t(std::floor(cx - r1)); x <= int32_t(std::ceil(cx + r1)); ++x) {
      float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
      float d = std::sqrt(dx * dx + dy * dy);
      if (d <= r1 && d >= r0) Blend(x, y, c);
    }
}

void Canvas::Cog(float cx, float cy, float r, uint32_t colour) {
  for (int32_t y = int32_t(cy - r * 1.3f); y <= int32_t(cy + r * 1.3f); ++y) {
    for (int32_t x = int32_t(cx - r * 1.3f); x <= int32_t(cx + r * 1.3f); ++x) {
      float dx = float(x) - cx, dy = float(y) - cy;
      float d = std::sqrt(dx * dx + dy * dy);
      float a = std::atan2(dy, dx);
      // One tooth and one gap span pi/4, which gives eight around the circle; adding pi keeps the
      // value given to fmod from going negative.
      bool tooth = std::fmod(a + kPi + 0.2f, kPi / 4.0f) < kPi / 8.0f;
      float outer = tooth ? r * 1.25f : r;
      if (d <= outer && d >= r * 0.45f) Put(x, y, colour);
    }
  }
}

void Canvas::Panel(int32_t x, int32_t y, int32_t rw, int32_t rh) {
  BlendRect(x, y, rw, rh, 0xD0101828);
  Frame(x, y, rw, rh, 4, kDemoBrass);
  Frame(x + 6, y + 6, rw - 12, rh - 12, 1, kDemoBrassDark);
}

void Canvas::Glyph(int32_t x, int32_t y, uint8_t ch, float scale, uint32_t c) {
  if (ch < 32 || ch > 126) return;
  const uint32_t* rows = kDemoGlyphs[ch - 32];
  const int32_t size = int32_t(std::lround(20.0f * scale));
  for (int32_t j = 0; j < size; ++j) {
    int32_t sy = std::min(19, int32_t(float(j) / scale));
    for (int32_t i = 0; i < size; ++i) {
      int32_t sx = std::min(19, int32_t(float(i) / scale));
      // Bit 19 is the cell's leftmost column. At scale 1.5 the cell is 30 pixels wide, and i = 29
      // reads column 19.
      if (rows[sy] & (1u << (19 - sx))) Put(x + i, y + j, c);
    }
  }
}

void Canvas::Text(float x, int32_t y, const std::string& s, float scale, uint32_t c, uint32_t shadow) {
  float pen = x - 3.0f * scale;
  for (char ch : s) {
    if (shadow) Glyph(int32_t(pen) + 3, y + 3, uint8_t(ch), scale, shadow);
    Glyph(int32_t(pen), y, uint8_t(ch), scale, c);
    // The pen moves 14 units although a cell is 20 wide; cells may overlap since only set bits are
    // written.
    pen += Advance(scale);
  }
}

void Canvas::TextCentred(int32_t y, const std::string& s, float scale, uint32_t c, uint32_t shadow) {
  Text((float(w) - Width(s, scale)) * 0.5f, y, s, scale, c, shadow);
}

void Canvas::TextAt(float cx, int32_t y, const std::string& s, float scale, uint32_t c, uint32_t shadow) {
  Text(cx - Width(s, scale) * 0.5f, y, s, scale, c, shadow);
}

std::vector<uint8_t> CanvasPsd(const std::string& layer, const Canvas& c) {
  return WritePsdLayers(c.w, c.h, {PsdLayerFromArgb(layer, 0, 0, c.w, c.h, c.px, 1)});
}

std::vector<uint8_t> CanvasesPsd(const std::vector<std::pair<std::string, const Canvas*>>& layers) {
  // Starting from 1 keeps the document at least 1 x 1 when the list is empty.
  int32_t w = 1, h = 1;
  std::vector<PsdLayerSpec> specs;
  for (const auto& [name, c] : layers) {
    w = std::max(w, c->w);
    h = std::max(h, c->h);
    specs.push_back(PsdLayerFromArgb(name, 0, 0, c->w, c->h, c->px, 1));
  }
  return WritePsdLayers(w, h, specs);
}

std::vector<uint8_t> PlacedPsd(int32_t w, int32_t h, const std::vector<PlacedLayer>& layers) {
  std::vector<PsdLayerSpec> specs;
  for (const PlacedLayer& l : layers)
    specs.push_back(PsdLayerFromArgb(l.name, l.x, l.y, l.canvas->w, l.canvas->h, l.canvas->px, 1));
  return WritePsdLayers(w, h, specs);
}

}  // namespace tools
