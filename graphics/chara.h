// Placeholder of the 3D chara records; the 3D chara work replaces it.
#pragma once
#include "graphics/chara_game_def.h"

class DX9_CChara : public CharaGameDef {
 public:
  DX9_CChara() = default;
};
