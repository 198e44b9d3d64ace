// The game's own handling of the signals that end a process. SDL's handlers
// only queue a quit for the event loop, which a wait on a display that does
// not answer never reaches again.
#pragma once

namespace plat {

// Seconds a termination request leaves the game to end by itself.
constexpr unsigned kTerminationGraceSeconds = 3;

// What the game is doing, for the line of a request it did not end in time.
enum class GamePhase : int { Starting, Mounting, LoadingData, InPlay, InBox, ShuttingDown };
constexpr int kGamePhaseCount = 6;

// Once, first thing in the game. SIGTERM and SIGINT ask every window to
// close, so the game ends as by its close box; the busy steps (the archive
// mount, the game-data load) look at the request (TerminationSignal) and
// stop. One rule holds from here to the end of the process: a game that has
// not ended kTerminationGraceSeconds after the request (a display that
// stopped answering, anything blocked) ends at once by the signal, with a
// line on stderr that names its phase; a second request ends it at once.
// A SIGSEGV or SIGBUS sent by a process ends the game by the signal.
// SIGPIPE is ignored: a write to a display that is gone fails, and the
// display's I/O-error handler says so.
void InstallGameSignalHandlers();
bool GameSignalHandlersInstalled();
// The first SIGTERM or SIGINT taken by those handlers, or 0.
int TerminationSignal();
// What the first request also ends at once (a message box's own process),
// run from the handler: async-signal-safe code only. nullptr: nothing.
void SetTerminationHook(void (*hook)());

void SetGamePhase(GamePhase phase);
GamePhase GetGamePhase();
// A phase for a scope; the one before it comes back at its end.
class GamePhaseScope {
 public:
  explicit GamePhaseScope(GamePhase phase) : before_(GetGamePhase()) { SetGamePhase(phase); }
  ~GamePhaseScope() { SetGamePhase(before_); }
  GamePhaseScope(const GamePhaseScope&) = delete;
  GamePhaseScope& operator=(const GamePhaseScope&) = delete;

 private:
  GamePhase before_;
};

}  // namespace plat
