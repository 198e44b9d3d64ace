// The second text facility: an outline font ("ＭＳ ゴシック" at 28 pixels;
// here the Japanese monospace face fontconfig resolves) and a list of queued
// text commands. Nothing draws the commands; the frame empties the list with
// the other per-frame lists, and a full list drops further commands.
#pragma once
#include <cstdint>
#include <memory>

#include "graphics/req_list.h"

namespace gpu {
class Device;
class Sprite;
class Texture;
}  // namespace gpu
namespace plat {
class FontFace;
}

struct GdiFontCmd {
  uint8_t kind = 0;  // 'C' colour, 'D' text, 'P' pen, 'S' scale
  float penX = 0, penY = 0;
  float scaleX = 1, scaleY = 1;
  float rotation = 0;
  uint32_t colour = 0xFFFFFFFF;
  char text[256] = {};
};

class Font_Gdi {
 public:
  Font_Gdi();
  ~Font_Gdi();
  Font_Gdi(const Font_Gdi&) = delete;
  Font_Gdi& operator=(const Font_Gdi&) = delete;

  // False when no Japanese monospace font can be had.
  bool Init(gpu::Device* device, gpu::Sprite* sprite);
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void SetPos(float x, float y);
  void SetScale(float x, float y);
  void SetColor(uint32_t argb);
  void ClearCmds() { m_Cmds.Clear(); }
  void Release();

  gpu::Device* m_Device = nullptr;
  gpu::Sprite* m_Sprite = nullptr;
  std::unique_ptr<gpu::Texture*[]> m_GlyphTex;  // 65536, all empty; released at exit
  std::unique_ptr<plat::FontFace> m_Font;
  float m_PenX = 0, m_PenY = 0;
  float m_ScaleX = 1, m_ScaleY = 1;
  float m_Rotation = 0;
  uint32_t m_Colour = 0xFFFFFFFF;
  float m_ScreenScaleX = 1, m_ScreenScaleY = 1;
  ReqList<GdiFontCmd, 256> m_Cmds;
};

Font_Gdi* GetFontGdi();
