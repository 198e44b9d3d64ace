// Placeholder of the Font_Debug process singleton; its own work replaces it.
#pragma once

class Font_Debug {
 public:
  Font_Debug() = default;
  // Placeholders the frame calls until the debug font lands.
  void Clear() {}  // empties this frame's text commands
  void Flush() {}
};

Font_Debug* GetFontDebug();
