// Entry point of the game: WinMain does everything; arguments are ignored.
#include "framework/app.h"
#include "platform/signals.h"

int main(int, char**) {
  plat::InstallGameSignalHandlers();
  const int status = WinMain();
  plat::SetGamePhase(plat::GamePhase::ShuttingDown);  // the exit handlers are still to run
  return status;
}
