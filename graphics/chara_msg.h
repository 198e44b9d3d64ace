// Message boxes and debugger lines of the 3D code: printf-style, formatted
// into a bounded buffer, caption "Error!!".
#pragma once
#include <string>

std::string CharaFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void CharaErrorBox(const std::string& text);
void CharaDebugPrint(const std::string& text);
