// The game's main window: one top-level window drawn by the device, with
// its two present-parameter blocks (windowed and full screen), the letterbox
// rectangle that keeps the game's aspect ratio in full screen, and the
// begin and end of a frame's drawing.
#pragma once
#include <cstdint>

#include "framework/framework.h"
#include "framework/iwindow.h"
#include "graphics/camera.h"
#include "platform/gpu.h"

// Window styles of CalcWindowRect.
constexpr uint32_t WS_POPUP = 0x80000000u;
constexpr uint32_t WS_CAPTION = 0x00C00000u;
constexpr uint32_t WS_SYSMENU = 0x00080000u;

struct WindowRect {
  uint32_t style = 0;
  int32_t x = 0, y = 0, width = 0, height = 0;
};

class Wnd_Main : public IWindow, public Framework {
 public:
  Wnd_Main();
  ~Wnd_Main();
  Wnd_Main(const Wnd_Main&) = delete;
  Wnd_Main& operator=(const Wnd_Main&) = delete;

  bool Init(bool windowed, int32_t gameWidth, int32_t gameHeight, int32_t modeWidth,
            int32_t modeHeight, int32_t modeRefresh);
  HWND CreateMainWindow(int32_t gameWidth, int32_t gameHeight, bool windowed);

  LRESULT MsgProc(HWND hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam) override;
  HWND GetHwnd() override { return m_Hwnd; }
  gpu::PresentParams* GetPresentParams() override { return m_CurPP; }
  uint32_t GetReserved() override { return 0; }

  // Frees both blocks and destroys the window (WM_CLOSE).
  void Release();
  bool BeginFrame();  // false without a device
  bool EndFrame();    // false without a device

  gpu::Device* m_Device = nullptr;  // borrowed from the device holder
  plat::Window* m_Hwnd = nullptr;
  int32_t m_GameWidth = 0, m_GameHeight = 0;
  int32_t m_ModeWidth = 0, m_ModeHeight = 0, m_ModeRefresh = 0;
  uint8_t m_Windowed = 1;
  uint8_t m_Letterbox = 0;
  gpu::PresentParams* m_CurPP = nullptr;
  gpu::PresentParams* m_WindowedPP = nullptr;
  gpu::PresentParams* m_FullPP = nullptr;
  gpu::Rect m_SrcRect;
  gpu::Rect m_DstRect;
  DX9_CCamera m_Camera;
};

Wnd_Main* GetWndMain();

// The window title (also its class name): "ブラス・レン [ver.<version>]".
std::string MakeWindowTitle();
WindowRect CalcWindowRect(int32_t width, int32_t height, bool windowed);
gpu::PresentParams* MakePresentParams(HWND window, int32_t width, int32_t height,
                                      int32_t refresh, bool windowed);
gpu::Rect CalcAspectRect(int32_t gameWidth, int32_t gameHeight, int32_t modeWidth,
                         int32_t modeHeight, bool windowed);
// Width / height of the largest display mode, 0 when there is none.
float GetDesktopAspect();
LRESULT StaticWndProc(plat::Window* hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam);
