#include "graphics/fade_mgr.h"

DX9_CFadeMgr* GetFadeMgr() {
  static DX9_CFadeMgr instance;
  return &instance;
}
