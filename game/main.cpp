// Entry point of the game: WinMain does everything; arguments are ignored.
#include "framework/app.h"
#include "platform/signals.h"

int main(int, char**) {
  plat::InstallGameSignalHandlers();
  return WinMain();
}
