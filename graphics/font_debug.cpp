/*
 * Queues debug text and draws it later with a bitmap font taken from a loaded image. Init must
 * supply the device, sprite and font texture first. Print and the Add methods append commands, and
 * Flush replays them in order, so a colour, position, scale or rotation affects only the text
 * queued after it. DrawString turns each byte into a cell of a 16-column sheet.
 */
#include "graphics/font_debug.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "framework/file_manager.h"
#include "framework/error_box.h"
#include "graphics/image_set.h"
#include "platform/clock.h"
#include "platform/gpu_sprite.h"
#include "platform/msgbox.h"
#include "platform/gpu_texture.h"

Font_Debug::Font_Debug() = default;
Font_Debug::~Font_Debug() = default;

Font_Debug* GetFontDebug() {
  static Font_Debug* const instance = [] {
    static Font_Debug font;
    font.m_FileMgr = GetFileManager();
    return &font;
  }();
  return instance;
}

// Blocks the calling thread until the request is done, checking once per millisecond.
std::unique_ptr<DX9_CImageSet> Font_Debug::LoadImage(const std::string& path) {
  if (!m_FileMgr) return nullptr;
  File_Request* req = m_FileMgr->Request(0, path);
  while (!req->IsDone()) plat::SleepMs(1);
  if (!req->data) {
    plat::SetFailureCause(path + ": " + req->error);
    req->Delete();
    ErrorBox("フォントデータ読込失敗!!");
    return nullptr;
  }
  auto set = std::make_unique<DX9_CImageSet>();
  // The bytes belong to the request, so the image set must be built before Delete; the same goes
  // for reading its error text above.
  bool ok = set->Create(m_Device, req->data.get(), req->size);
  req->Delete();
  if (!ok) {
    plat::SetFailureCause(path + ": not a Photoshop document the game can read");
    return nullptr;
  }
  return set;
}

bool Font_Debug::Init(gpu::Device* device, gpu::Sprite* sprite, const std::string& path) {
  // Stored before LoadImage, which creates the image set on this device.
  m_Device = device;
  m_Sprite = sprite;
  m_ImageSet = LoadImage(path);
  if (!m_ImageSet) return false;
  m_Texture = m_ImageSet->GetTexture(0);
  return m_Texture != nullptr;
}

void Font_Debug::Print(const char* format, ...) {
  // Without a free command the text is dropped silently; text longer than the command's buffer is
  // cut and still terminated.
  FontCmd* c = m_Cmds.Append();
  if (!c) return;
  c->kind = 'D';
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(c->text, sizeof c->text, format, ap);
  va_end(ap);
}

bool Font_Debug::AddColor(uint32_t argb) {
  FontCmd* c = m_Cmds.Append();
  if (!c) return false;
  c->kind = 'C';
  c->colour = argb;
  return true;
}

bool Font_Debug::AddPos(float x, float y) {
  FontCmd* c = m_Cmds.Append();
  if (!c) return false;
  c->kind = 'P';
  c->penX = x;
  c->penY = y;
  return true;
}

bool Font_Debug::AddScale(float x, float y) {
  FontCmd* c = m_Cmds.Append();
  if (!c) return false;
  c->kind = 'S';
  c->scaleX = x;
  c->scaleY = y;
  return true;
}

bool Font_Debug::AddRotation(float degrees) {
  FontCmd* c = m_Cmds.Append();
  if (!c) return false;
  c->kind = 'R';
  c->rotation = degrees;
  return true;
}

// The settings live in members, so they carry over to the next call.
bool Font_Debug::Flush() {
  if (m_Cmds.Count() == 0 || !m_Sprite) return false;
  m_Sprite->Begin(gpu::kSpriteAlphaBlend | gpu::kSpriteSortDepthFrontToBack);
  for (int32_t i = 0; i < m_Cmds.Count(); ++i) {
    const FontCmd& c = m_Cmds[i];
    switch (c.kind) {
      case 'C': m_Colour = c.colour; break;
      case 'P': m_PenX = c.penX; m_PenY = c.penY; break;
      case 'S': m_ScaleX = c.scaleX; m_ScaleY = c.scaleY; break;
      case 'R': m_Rotation = c.rotation; break;
      case 'D': DrawString(c.text); break;
      default: break;
    }
  }
  m_Sprite->End();
  return true;
}

// Turns "50%%" into "50%" and leaves a lone percent sign alone. A null input gives an empty
// string, and one byte is always kept for the terminator.
void FontUnescapePercent(const char* in, char* out, size_t outSize) {
  if (!out || outSize == 0) return;
  size_t n = 0;
  for (const char* p = in ? in : ""; *p && n + 1 < outSize; ++p) {
    if (p[0] == '%' && p[1] == '%') ++p;
    out[n++] = *p;
  }
  out[n] = 0;
}

void Font_Debug::DrawString(const char* text) {
  if (!m_Sprite) return;
  char buf[1024];
  FontUnescapePercent(text, buf, sizeof buf);
  plat::Matrix s, r, q, sr, srq;
  plat::MatrixScaling(&s, m_ScaleX, m_ScaleY, 1);
  plat::MatrixRotationZ(&r, m_Rotation * 3.1415927f / 180.0f);
  plat::MatrixScaling(&q, m_ScreenScaleX, m_ScreenScaleY, 1);
  plat::MatrixMultiply(&sr, &s, &r);
  // Scale comes first, then rotation, then the screen scale. Each glyph's translation is put in
  // front of these, so pen position and spacing are scaled and turned with the text.
  plat::MatrixMultiply(&srq, &sr, &q);
  const int32_t texW = m_Texture ? int32_t(m_Texture->Width()) : 0;
  const int32_t texH = m_Texture ? int32_t(m_Texture->Height()) : 0;
  float penX = m_PenX;
  const float penY = m_PenY;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(buf); *p; ++p) {
    // The sheet starts at the space character: 'A' is 65 - 32 = 33, hence column 1, row 2. Reading
    // bytes as unsigned keeps those above 127 positive.
    const int32_t i = int32_t(*p) - 32;
    if (i >= 0 && m_Texture) {
      // Cells past the texture's edge are cut to what it holds.
      gpu::Rect src{(i % 16) * m_CellW, (i / 16) * m_CellH, 0, 0};
      src.right = std::min(src.left + m_CellW, texW);
      src.bottom = std::min(src.top + m_CellH, texH);
      if (src.left < src.right && src.top < src.bottom) {
        plat::Matrix t, m;
        plat::MatrixTranslation(&t, penX, penY, 0);
        plat::MatrixMultiply(&m, &t, &srq);
        m_Sprite->SetTransform(m);
        m_Sprite->Draw(m_Texture, &src, nullptr, nullptr, m_Colour);
      }
    }
    // Advances for undrawn characters too, by an unscaled cell width because the matrix applies
    // the scale. m_PenX itself does not move.
    penX += float(m_CellW);
  }
}
