// Placeholder of the DX9_CSpriteMgr process singleton; its own work replaces it.
#pragma once

class DX9_CSpriteMgr {
 public:
  DX9_CSpriteMgr() = default;
};

DX9_CSpriteMgr* GetSpriteMgr();
