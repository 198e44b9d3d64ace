// Placeholder of the Font_Gdi process singleton; its own work replaces it.
#pragma once

class Font_Gdi {
 public:
  Font_Gdi() = default;
};

Font_Gdi* GetFontGdi();
