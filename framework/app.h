// Process shell: entry, start-up, frame limiter, version text.
#pragma once
#include <string>

// Returns the process exit status (0, or 1 when start-up failed).
int WinMain();
bool InitApplication();
void WaitFrame();
bool MakeVersionString(std::string* out);
