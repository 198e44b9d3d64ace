// Placeholder of the DX9_CCharaMgr process singleton; its own work replaces it.
#pragma once

class DX9_CCharaMgr {
 public:
  DX9_CCharaMgr() = default;
};

DX9_CCharaMgr* GetCharaMgr();
