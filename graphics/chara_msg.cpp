#include "graphics/chara_msg.h"

#include <cstdarg>
#include <cstdio>

#include "platform/msgbox.h"

std::string CharaFormat(const char* fmt, ...) {
  char buf[1024] = {};
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

void CharaErrorBox(const std::string& text) {
  // The cause of the failure, if one is known, goes under the text.
  std::string cause = plat::TakeFailureCause();
  std::string shown = text;
  if (!cause.empty()) shown += (!text.empty() && text.back() == '\n' ? "" : "\n") + cause;
  plat::ShowMessageBox(shown, "Error!!", plat::MsgBoxKind::Ok);
}

void CharaDebugPrint(const std::string& text) { plat::DebugOutput(text); }
