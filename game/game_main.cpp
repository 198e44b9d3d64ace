#include "game/game_main.h"

Game_Main* GetGameMain() {
  static Game_Main instance;
  return &instance;
}
