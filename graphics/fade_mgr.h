// Placeholder of the DX9_CFadeMgr process singleton; its own work replaces it.
#pragma once

class DX9_CFadeMgr {
 public:
  DX9_CFadeMgr() = default;
  // Placeholders the frame and the start-up call until the transitions land.
  void Update() {}
  void SetScreenSize(int w, int h) {
    ScreenWidth = w;
    ScreenHeight = h;
  }
  int ScreenWidth = 0, ScreenHeight = 0;
};

DX9_CFadeMgr* GetFadeMgr();
