// The game's system images, generated: "font.psd" (the debug font: 16 x 14
// cells of 20 x 20 pixels for the bytes 32..255, ASCII and half-width
// katakana at their byte codes, white glyphs with coverage as alpha),
// "fade.psd" (an opaque white 64 x 64 tile the fades tint), "crossfade.psd"
// and "capture.psd" (placeholders whose slots receive captured frames).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

inline constexpr int kFontCell = 20;
inline constexpr int kFontCols = 16, kFontRows = 14;

// The glyph sheet as A8R8G8B8 pixels (320 x 280); false without a font.
bool RenderFontSheet(std::vector<uint32_t>& argb);
std::vector<uint8_t> MakeFontPsd();  // empty without a font
std::vector<uint8_t> MakeFadePsd();
std::vector<uint8_t> MakeCrossFadePsd();
std::vector<uint8_t> MakeCapturePsd();

// Writes the four files into folder (a file-system path, made if missing).
bool WriteSystemImages(const std::string& folder);

}  // namespace tools
