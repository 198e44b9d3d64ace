// Interface of a top-level window: the game's main window and the
// launcher's dialog. Each program's window procedure forwards every message
// to the object kept in the window's user data.
#pragma once
#include <cstdint>

#include "platform/window.h"

// A window handle: the plat::Window of the game; the launcher's dialog
// answers its own. Null once the window is destroyed.
using HWND = void*;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

constexpr uint32_t WM_CREATE = plat::kWmCreate;
constexpr uint32_t WM_DESTROY = plat::kWmDestroy;
constexpr uint32_t WM_ACTIVATE = plat::kWmActivate;
constexpr uint32_t WM_CLOSE = plat::kWmClose;
constexpr uint32_t WM_QUIT = plat::kWmQuit;
constexpr uint32_t WM_SYSCOMMAND = plat::kWmSysCommand;
constexpr uintptr_t SC_SCREENSAVE = plat::kScScreenSave;
constexpr uintptr_t SC_MONITORPOWER = plat::kScMonitorPower;

namespace gpu {
struct PresentParams;
}

class IWindow {
 public:
  virtual LRESULT MsgProc(HWND hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam) = 0;
  virtual HWND GetHwnd() = 0;
  virtual gpu::PresentParams* GetPresentParams() = 0;  // the launcher answers null
  virtual uint32_t GetReserved() = 0;                  // 0; nothing calls it

 protected:
  ~IWindow() = default;  // never deleted through the interface
};
