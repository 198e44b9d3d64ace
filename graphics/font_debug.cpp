#include "graphics/font_debug.h"

Font_Debug* GetFontDebug() {
  static Font_Debug instance;
  return &instance;
}
