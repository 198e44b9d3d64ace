// Placeholder of the Font_Debug process singleton; its own work replaces it.
#pragma once

class Font_Debug {
 public:
  Font_Debug() = default;
};

Font_Debug* GetFontDebug();
