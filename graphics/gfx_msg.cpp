/*
 * Both helpers format into a 1024-byte stack buffer, cutting longer text at 1023 bytes, then pass
 * it to the platform's message box or debug output.
 */
#include "graphics/gfx_msg.h"

#include <cstdarg>
#include <cstdio>

#include "platform/msgbox.h"

void GfxErrorBox(const char* format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  plat::ShowMessageBox(buf, "Error!!", plat::MsgBoxKind::OkError);
}

void GfxDebugPrint(const char* format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  plat::DebugOutput(buf);
}
