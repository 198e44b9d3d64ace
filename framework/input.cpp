#include "framework/input.h"

InputMgr* GetInputMgr() {
  static InputMgr instance;
  return &instance;
}
