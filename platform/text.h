// Conversion between the system's Shift-JIS (code page 932) bytes and UTF-8,
// used only at the platform edge: window titles, message boxes, GTK, paths.
#pragma once
#include <string>
#include <string_view>

namespace plat {

// Invalid sequences become '?' so a bad byte never loses the rest of a text.
std::string Cp932ToUtf8(std::string_view cp932);
std::string Utf8ToCp932(std::string_view utf8);

// True when byte c starts a two-byte CP932 character.
inline bool IsCp932Lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace plat
