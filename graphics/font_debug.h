// The game's bitmap text: a 16-column grid of glyph cells in layer 0 of
// "font.psd". Writers append commands for the frame; Flush draws the whole
// list in one sprite batch. Pen, scale, rotation and colour are state of
// the font and persist from command to command and frame to frame.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "graphics/req_list.h"

namespace gpu {
class Device;
class Sprite;
class Texture;
}  // namespace gpu
class DX9_CImageSet;
class File_Manager;

struct FontCmd {
  uint8_t kind = 0;  // 'C' colour, 'D' text, 'P' pen, 'R' rotation, 'S' scale
  float penX = 0, penY = 0;
  float scaleX = 1, scaleY = 1;
  float rotation = 0;
  uint32_t colour = 0xFFFFFFFF;
  char text[256] = {};
};

inline constexpr int32_t kFontCmdMax = 256;

class Font_Debug {
 public:
  Font_Debug();
  ~Font_Debug();
  Font_Debug(const Font_Debug&) = delete;
  Font_Debug& operator=(const Font_Debug&) = delete;

  bool Init(gpu::Device* device, gpu::Sprite* sprite, const std::string& path);
  // Synchronous read on channel 0; the error box and null when it fails.
  std::unique_ptr<DX9_CImageSet> LoadImage(const std::string& path);
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The other commands, through the same checked append.
  bool AddColor(uint32_t argb);
  bool AddPos(float x, float y);
  bool AddScale(float x, float y);
  bool AddRotation(float degrees);
  bool Flush();
  void DrawString(const char* text);
  void ClearCmds() { m_Cmds.Clear(); }
  void Clear() { ClearCmds(); }  // the frame empties the list
  void SetCellSize(int32_t w, int32_t h) {
    m_CellW = w;
    m_CellH = h;
  }
  void SetScreenScale(float sx, float sy) {
    m_ScreenScaleX = sx;
    m_ScreenScaleY = sy;
  }

  File_Manager* m_FileMgr = nullptr;
  gpu::Device* m_Device = nullptr;
  gpu::Sprite* m_Sprite = nullptr;  // the sprite manager's
  std::unique_ptr<DX9_CImageSet> m_ImageSet;
  gpu::Texture* m_Texture = nullptr;
  int32_t m_CellW = 32, m_CellH = 32;
  float m_PenX = 0, m_PenY = 0;
  float m_ScaleX = 1, m_ScaleY = 1;
  float m_Rotation = 0;
  uint32_t m_Colour = 0xFFFFFFFF;
  float m_ScreenScaleX = 1, m_ScreenScaleY = 1;
  ReqList<FontCmd, kFontCmdMax> m_Cmds;
};

Font_Debug* GetFontDebug();

// "%%" -> "%", the only conversion a queued text may hold; at most
// outSize - 1 bytes, always terminated.
void FontUnescapePercent(const char* in, char* out, size_t outSize);
