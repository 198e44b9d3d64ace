// The error box the user must see (caption "Error!!", OK button; waits
// until it is closed) and the debugger print. Both format printf-style into
// 1024 bytes: longer text is cut at 1023 bytes, never inside a character.
// An error box shows the pending failure cause (plat::SetFailureCause) as
// its second line.
#pragma once

#if defined(__GNUC__)
#define BW_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define BW_PRINTF(fmt, args)
#endif

void ErrorBox(const char* format, ...) BW_PRINTF(1, 2);
void DebugPrint(const char* format, ...) BW_PRINTF(1, 2);
