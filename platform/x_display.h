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

// Connects to the display, sends a connection setup and waits up to
// timeoutMs for the first byte of the answer.
XAnswer ProbeXDisplay(const std::string& display, int timeoutMs);

}  // namespace plat
