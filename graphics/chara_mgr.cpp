#include "graphics/chara_mgr.h"

DX9_CCharaMgr* GetCharaMgr() {
  static DX9_CCharaMgr instance;
  return &instance;
}
