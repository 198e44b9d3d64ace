/*
 * Appends text, pen, scale and colour commands to a fixed-size list, each tagged with a kind
 * letter and filling just the fields of that kind. The face comes from Init and is dropped, with
 * the glyph textures, by Release, which the destructor also runs.
 */
#include "graphics/font_gdi.h"

#include <cstdarg>
#include <cstdio>

#include "platform/font.h"
#include "platform/gpu_texture.h"

// The trailing () zero-fills the pointer table; Release relies on null to mean an empty slot.
Font_Gdi::Font_Gdi() : m_GlyphTex(new gpu::Texture*[65536]()) {}
Font_Gdi::~Font_Gdi() { Release(); }

Font_Gdi* GetFontGdi() {
  static Font_Gdi instance;
  return &instance;
}

bool Font_Gdi::Init(gpu::Device* device, gpu::Sprite* sprite) {
  m_Device = device;
  m_Sprite = sprite;
  m_Font = plat::FontFace::OpenJapaneseMono(28);
  return m_Font != nullptr;
}

void Font_Gdi::Print(const char* format, ...) {
  GdiFontCmd* c = m_Cmds.Append();
  if (!c) return;
  c->kind = 'D';
  va_list ap;
  va_start(ap, format);
  // Text beyond 255 bytes is cut; the terminator always fits.
  std::vsnprintf(c->text, sizeof c->text, format, ap);
  va_end(ap);
}

void Font_Gdi::SetPos(float x, float y) {
  if (GdiFontCmd* c = m_Cmds.Append()) {
    c->kind = 'P';
    c->penX = x;
    c->penY = y;
  }
}

void Font_Gdi::SetScale(float x, float y) {
  if (GdiFontCmd* c = m_Cmds.Append()) {
    c->kind = 'S';
    c->scaleX = x;
    c->scaleY = y;
  }
}

void Font_Gdi::SetColor(uint32_t argb) {
  if (GdiFontCmd* c = m_Cmds.Append()) {
    c->kind = 'C';
    c->colour = argb;
  }
}

void Font_Gdi::Release() {
  m_Font.reset();
  if (m_GlyphTex)
    for (int i = 0; i < 65536; ++i)
      if (m_GlyphTex[i]) {
        m_GlyphTex[i]->Release();
        m_GlyphTex[i] = nullptr;
      }
}
