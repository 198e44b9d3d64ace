// Placeholder of the DX9_CFadeMgr process singleton; its own work replaces it.
#pragma once

class DX9_CFadeMgr {
 public:
  DX9_CFadeMgr() = default;
};

DX9_CFadeMgr* GetFadeMgr();
