// Process shell: entry, start-up, frame limiter, version text.
#pragma once
#include <string>

// Start-up, then the message and frame loop. Returns the process exit
// status: 0 after a normal end, 1 when start-up failed (a failure must not
// read as success).
int WinMain();
bool InitApplication();
// The loop of WinMain: one message if there is one, else one frame; 1 ms
// sleep after every pass; ends on the quit message (0).
int RunMessageLoop();
// Stops and joins the sound threads, then the file loader threads. Idempotent.
void ShutdownThreads();
// Sleeps until 16 ms have passed since the end of the previous call.
void WaitFrame();
// The build's date and time as "yyyy/mm/dd hh:mm:ss". False only without out.
bool MakeVersionString(std::string* out);
// The same from a date text like __DATE__ ("Dec 18 2026") and a time text.
bool MakeVersionStringFrom(const std::string& date, const std::string& time, std::string* out);
