// Message helpers of the 2D graphics: the error box (caption "Error!!") and
// the debugger output line. Texts are CP932 bytes.
#pragma once

void GfxErrorBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
void GfxDebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
