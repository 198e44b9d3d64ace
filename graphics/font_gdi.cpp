#include "graphics/font_gdi.h"

Font_Gdi* GetFontGdi() {
  static Font_Gdi instance;
  return &instance;
}
