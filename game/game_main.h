// Placeholder of the game main object; the framework and game-flow work replace it.
#pragma once
#include "framework/framework.h"

class Game_Main : public Framework {
 public:
  Game_Main() = default;
};

Game_Main* GetGameMain();
