// Where an X display named as in DISPLAY listens, reached without Xlib:
// Xlib's connect waits for ever on a server that accepts and never answers.
#pragma once
#include <string>

namespace plat {

enum class XAnswer {
  Answered,  // the server answered the connection setup (whatever it said)
  NoServer,  // nothing listens there
  Silent,    // connected, and no answer within the time
  Unknown,   // a name this does not read: left to Xlib
};

// How long the programs wait for a display to answer before giving up.
constexpr int kDisplayAnswerMs = 5000;

class XDisplayHold;
// Connects to the display, sends a connection setup and waits up to
// timeoutMs for the first byte of the answer. With hold, an answered
// connection is kept there (close-on-exec); any other is closed.
XAnswer ProbeXDisplay(const std::string& display, int timeoutMs, XDisplayHold* hold = nullptr);

// An answered probe's connection, held open until the program's own is
// made: a server whose last client leaves resets, and refuses the
// connections that come while it does. Closed by Release or on destruction.
class XDisplayHold {
 public:
  XDisplayHold() = default;
  XDisplayHold(const XDisplayHold&) = delete;
  XDisplayHold& operator=(const XDisplayHold&) = delete;
  ~XDisplayHold() { Release(); }
  void Release();
  int fd() const { return fd_; }  // -1 when nothing is held

 private:
  friend XAnswer ProbeXDisplay(const std::string&, int, XDisplayHold*);
  int fd_ = -1;
};

}  // namespace plat
