// The game's own handling of the signals that end a process. SDL's handlers
// only queue a quit for the event loop, which a wait on a display that does
// not answer never reaches again.
#pragma once

namespace plat {

// Seconds a termination request leaves the game to end by itself.
constexpr unsigned kTerminationGraceSeconds = 3;

// Once, first thing in the game. SIGTERM and SIGINT ask every window to
// close, so the game ends as by its close box; the start-up's long steps
// look at the request (TerminationSignal) and stop. A game whose frame loop
// has not ended kTerminationGraceSeconds after the request (a wait on the
// display), or a second request, ends at once by the signal, the late one
// with a line on stderr. While the display is being connected a request ends
// the game at once. A SIGSEGV or SIGBUS sent by a process ends the game by
// the signal.
// SIGPIPE is ignored: a write to a display that is gone fails, and the
// display's I/O-error handler says so.
void InstallGameSignalHandlers();
bool GameSignalHandlersInstalled();
// The first SIGTERM or SIGINT taken by those handlers, or 0.
int TerminationSignal();

// Around the connection to the display (nothing to tidy up there).
void BeginDisplayConnect();
void EndDisplayConnect();

// Around the frame loop, the only time the grace after a request runs: the
// start-up, the game-data load and the shut-down are busy, not waiting on
// the display. Begin arms the grace of a request taken before it; End
// cancels it. Both may be called again.
void BeginFrameLoop();
void EndFrameLoop();

}  // namespace plat
