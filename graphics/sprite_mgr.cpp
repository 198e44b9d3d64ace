#include "graphics/sprite_mgr.h"

DX9_CSpriteMgr* GetSpriteMgr() {
  static DX9_CSpriteMgr instance;
  return &instance;
}
