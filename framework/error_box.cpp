#include "framework/error_box.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/msgbox.h"
#include "platform/text.h"

namespace {

constexpr size_t kBufSize = 1024;

// Formats like the system's 1024-byte buffer. A cut that lands between the
// two bytes of a Shift-JIS character drops the lone lead byte.
std::string Format(const char* format, va_list args) {
  char buf[kBufSize] = {};
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  if (n < 0) return {};
  size_t len = std::char_traits<char>::length(buf);
  if (size_t(n) >= kBufSize) {
    size_t i = 0;
    while (i < len) {
      if (plat::IsCp932Lead(static_cast<unsigned char>(buf[i]))) {
        if (i + 1 >= len) {
          len = i;
          break;
        }
        i += 2;
      } else {
        i += 1;
      }
    }
  }
  return std::string(buf, len);
}

}  // namespace

void ErrorBox(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  // The box keeps its own text on the first line; the cause goes under it.
  std::string cause = plat::TakeFailureCause();
  if (!cause.empty()) text += (!text.empty() && text.back() == '\n' ? "" : "\n") + cause;
  plat::ShowMessageBox(text, "Error!!", plat::MsgBoxKind::Ok);
}

void DebugPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  plat::DebugOutput(text);
}
