// Process shell: entry, start-up, frame limiter, version text.
#pragma once
#include <cstdint>
#include <string>

// Start-up, then the message and frame loop. Returns the process exit
// status: 0 after a normal end, 1 when start-up failed (a failure must not
// read as success); 0 when a termination request stopped the start-up, as
// the close box ends the game.
int WinMain();
bool InitApplication();
// A start-up step that stops at a termination request says so before it
// fails the start-up.
void NoteStartUpStopped();
// The loop of WinMain: one message if there is one, else one frame; 1 ms
// sleep after every pass; ends on the quit message (0).
int RunMessageLoop();
// Stops and joins the sound threads, then the file loader threads. Idempotent.
void ShutdownThreads();
// The frame limiter's schedule: frames are due 1000/60 ms apart, each
// deadline counted from the last re-basing, so presents keep an even spacing
// whatever each frame's work took. A frame late by less than a period keeps
// the schedule (the next wait is shorter); one late by a whole period or more
// starts a new schedule at once, without sleeping, so a stall is never made
// up in a burst. The first call starts the schedule and waits one period.
class FramePacer {
 public:
  static constexpr uint64_t kRate = 60;
  void Wait();

 private:
  bool started_ = false;
  uint64_t base_ = 0, count_ = 0;  // microseconds; frames since base_
};
// The game's pacer.
void WaitFrame();
// The build's date and time as "yyyy/mm/dd hh:mm:ss". False only without out.
bool MakeVersionString(std::string* out);
// The same from a date text like __DATE__ ("Dec 18 2026") and a time text.
bool MakeVersionStringFrom(const std::string& date, const std::string& time, std::string* out);
