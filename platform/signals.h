// The game's own handling of the signals that end a process. SDL's handlers
// only queue a quit for the event loop, which a wait on a display that does
// not answer never reaches again.
#pragma once

namespace plat {

// Seconds a termination request leaves the game to end by itself.
constexpr unsigned kTerminationGraceSeconds = 3;

// Once, first thing in the game. SIGTERM and SIGINT ask every window to
// close, so the game ends as by its close box; one that has not ended
// kTerminationGraceSeconds later (a wait on the display), or a second
// request, ends at once by the signal, the late one with a line on stderr.
// While the display is being connected a request ends the game at once.
// SIGPIPE is ignored: a write to a display that is gone fails, and the
// display's I/O-error handler says so.
void InstallGameSignalHandlers();
bool GameSignalHandlersInstalled();
// The first SIGTERM or SIGINT taken by those handlers, or 0.
int TerminationSignal();

// Around the connection to the display (nothing to tidy up there).
void BeginDisplayConnect();
void EndDisplayConnect();

}  // namespace plat
