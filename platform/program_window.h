// Waiting for a program this one started to put a window on the X display:
// a program that ends before the one it started has connected can leave
// the server without a client, and a server whose last client leaves
// resets and refuses the connections that come while it does.
#pragma once
#include <functional>

namespace plat {

enum class ProgramWindow {
  Appeared,   // a window of the program is on the display
  Stopped,    // stop() said so (the program ended, or the wait was called off)
  TimedOut,
  NoDisplay,  // no display named in DISPLAY answers (or it went away)
};

// Holds a connection to the display in DISPLAY (close-on-exec) until a
// window whose _NET_WM_PID is pid is there, stop() answers true (asked
// every few milliseconds), or timeoutMs have passed. The display is first
// checked as the programs' start does, so a server that takes connections
// and never answers does not hold the wait; past that, nothing waits on
// the server.
ProgramWindow AwaitProgramWindow(int pid, const std::function<bool()>& stop, int timeoutMs);

}  // namespace plat
