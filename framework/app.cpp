// Placeholder process shell; the framework work replaces it.
#include "framework/app.h"

#include "framework/framework.h"

int WinMain() {
  Framework hub;
  (void)hub;
  return InitApplication() ? 0 : 1;
}

bool InitApplication() { return true; }
void WaitFrame() {}
bool MakeVersionString(std::string* out) { return out != nullptr; }
