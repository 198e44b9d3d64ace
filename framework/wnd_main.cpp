/*
 * Creates the game's window, works out its present parameters and picture rectangles, and brackets
 * the drawing of a frame with BeginFrame and EndFrame. Init releases what an earlier Init made,
 * then creates the window before the parameter sets, since both carry its handle. Messages arrive
 * at StaticWndProc, which finds the object in the window's user data and passes them to MsgProc.
 * Init leaves m_Device null, and both frame calls return false until a device is set.
 */
#include "framework/wnd_main.h"

#include <cmath>
#include <cstdio>

#include "framework/app.h"
#include "platform/display.h"

namespace {

// f32 -> i32 truncated; 0 for what no i32 can hold (a NaN from a 0 x 0 size).
int32_t TruncToInt(float v) {
  // Written as a negated range test so that a NaN, which fails both comparisons, also gives 0.
  if (!(v > -2147483648.0f && v < 2147483648.0f)) return 0;
  return static_cast<int32_t>(v);
}

}  // namespace

Wnd_Main::Wnd_Main() = default;

Wnd_Main::~Wnd_Main() { Release(); }

Wnd_Main* GetWndMain() {
  static Wnd_Main instance;
  return &instance;
}

std::string MakeWindowTitle() {
  std::string version;
  MakeVersionString(&version);
  char title[1024];
  std::snprintf(title, sizeof title, "%s[ver.%s]", "ブラス・レン ", version.c_str());
  return title;
}

bool Wnd_Main::Init(bool windowed, int32_t gameWidth, int32_t gameHeight, int32_t modeWidth,
                    int32_t modeHeight, int32_t modeRefresh) {
  Release();  // the window of an earlier start-up in this process
  m_GameWidth = gameWidth;
  m_GameHeight = gameHeight;
  m_Windowed = windowed ? 1 : 0;
  // The mode is stored before the window is made: a full-screen window is
  // created in it.
  m_ModeWidth = modeWidth;
  m_ModeHeight = modeHeight;
  m_ModeRefresh = modeRefresh;
  m_Hwnd = static_cast<plat::Window*>(CreateMainWindow(gameWidth, gameHeight, windowed));

  int32_t bbW = windowed ? gameWidth : modeWidth;
  int32_t bbH = windowed ? gameHeight : modeHeight;
  m_SrcRect = {0, 0, bbW, bbH};
  m_DstRect = CalcAspectRect(gameWidth, gameHeight, modeWidth, modeHeight, windowed);

  m_WindowedPP = MakePresentParams(m_Hwnd, gameWidth, gameHeight, modeRefresh, true);
  m_FullPP = MakePresentParams(m_Hwnd, modeWidth, modeHeight, modeRefresh, false);
  // m_CurPP owns nothing: it points at one of the two sets above.
  m_CurPP = windowed ? m_WindowedPP : m_FullPP;

  m_Camera.Init(gameWidth, gameHeight);
  m_Device = nullptr;
  return true;
}

HWND Wnd_Main::CreateMainWindow(int32_t gameWidth, int32_t gameHeight, bool windowed) {
  plat::WindowDesc desc;
  desc.titleCp932 = MakeWindowTitle();
  WindowRect r = CalcWindowRect(gameWidth, gameHeight, windowed);
  desc.x = r.x;
  desc.y = r.y;
  desc.width = gameWidth;  // client size; the window manager adds the frame
  desc.height = gameHeight;
  desc.fullscreen = !windowed;
  desc.modeWidth = m_ModeWidth;
  desc.modeHeight = m_ModeHeight;
  desc.modeRefresh = m_ModeRefresh;
  desc.proc = StaticWndProc;
  // The cast to IWindow* matters: the pointer travels untyped, and StaticWndProc casts it back to
  // exactly that type.
  desc.createParam = static_cast<IWindow*>(this);
  plat::Window* w = plat::CreateWindow(desc);
  if (w) plat::SetScreenSaverEnabled(false);
  return w;
}

WindowRect CalcWindowRect(int32_t width, int32_t height, bool windowed) {
  WindowRect r;
  if (!windowed) {
    r.style = WS_POPUP;
    r.width = width;
    r.height = height;
    return r;
  }
  r.style = WS_CAPTION | WS_SYSMENU;
  int32_t left = 0, top = 0, right = width, bottom = height;
  plat::AdjustWindowRect(&left, &top, &right, &bottom);
  r.width = right - left;
  r.height = bottom - top;
  int32_t sw = 0, sh = 0;
  plat::GetScreenSize(&sw, &sh);
  // An 816 wide window on a 1920 wide screen gets x = (1920 - 816) / 2 = 552.
  r.x = (sw - r.width) / 2;  // truncated toward zero; negative when too large
  r.y = (sh - r.height) / 2;
  return r;
}

// The caller owns the result; Release deletes the two sets that Init makes.
gpu::PresentParams* MakePresentParams(HWND window, int32_t width, int32_t height,
                                      int32_t refresh, bool windowed) {
  auto* pp = new gpu::PresentParams;
  pp->backBufferWidth = width > 0 ? uint32_t(width) : 0;
  pp->backBufferHeight = height > 0 ? uint32_t(height) : 0;
  pp->windowed = windowed;
  pp->refreshRate = windowed ? 0 : (refresh > 0 ? uint32_t(refresh) : 0);
  pp->window = static_cast<plat::Window*>(window);
  pp->vsync = true;  // presentation interval one
  return pp;
}

gpu::Rect CalcAspectRect(int32_t gameWidth, int32_t gameHeight, int32_t modeWidth,
                         int32_t modeHeight, bool windowed) {
  if (windowed) return {0, 0, gameWidth, gameHeight};
  float g = static_cast<float>(gameWidth) / static_cast<float>(gameHeight);
  float m = static_cast<float>(modeWidth) / static_cast<float>(modeHeight);
  float d = GetDesktopAspect();
  // Corrects for a mode stretched over a monitor of another shape. A 640 x 480 game in an 800 x
  // 600 mode, with 1280 x 1024 as the largest mode, gives r = 1.333 * 1.333 / 1.25 = 1.422, so h =
  // 800 / 1.422 = 562 and top = 19: the picture fills the width and runs from row 19 to row 581.
  float r = g * m / d;
  int32_t h = TruncToInt(static_cast<float>(modeWidth) / r);
  int32_t top = TruncToInt(static_cast<float>(modeHeight - h) * 0.5f);
  return {0, top, modeWidth, top + h};
}

float GetDesktopAspect() {
  int32_t bestW = 0, bestH = 0;
  bool found = false;
  plat::DisplayModeInfo info;
  for (int i = 0; i < 999 && plat::EnumDisplayMode(i, &info); ++i) {
    // A mode must be at least as large both ways to replace the best, so after 1280 x 1024 a 1600
    // x 900 mode is passed over.
    if (!found || (info.width >= bestW && info.height >= bestH)) {
      bestW = info.width;
      bestH = info.height;
      found = true;
    }
  }
  if (!found || bestW == 0 || bestH == 0) return 0.0f;
  return static_cast<float>(bestW) / static_cast<float>(bestH);
}

LRESULT StaticWndProc(plat::Window* hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  auto* obj = static_cast<IWindow*>(plat::GetWindowUserData(hwnd));
  if (obj) return obj->MsgProc(hwnd, msg, wParam, lParam);
  // Messages before this one get default handling, and so does the WM_CREATE that stores the
  // object; MsgProc sees those that follow.
  if (msg == WM_CREATE) plat::SetWindowUserData(hwnd, reinterpret_cast<void*>(lParam));
  return plat::DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT Wnd_Main::MsgProc(HWND hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  auto* w = static_cast<plat::Window*>(hwnd);
  switch (msg) {
    case WM_CLOSE:
      // The window is gone after this; default processing has nothing left
      // to do. The next frame finds no window and ends the program.
      Release();
      return 0;
    case WM_SYSCOMMAND:
      // Answering 0 here keeps these two requests from default processing, which would act on
      // them.
      if (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER) return 0;
      break;
    default:
      break;
  }
  return plat::DefWindowProc(w, msg, wParam, lParam);
}

void Wnd_Main::Release() {
  delete m_WindowedPP;
  delete m_FullPP;
  m_WindowedPP = m_FullPP = m_CurPP = nullptr;
  if (m_Hwnd) {
    plat::Window* w = m_Hwnd;
    // Cleared first, so that a Release entered while the window is being destroyed finds no handle
    // and does not destroy it twice.
    m_Hwnd = nullptr;
    plat::DestroyWindow(w);
  }
}

bool Wnd_Main::BeginFrame() {
  if (!m_Device) return false;
  m_Camera.UpdateMove();
  m_Camera.UpdateProjectionMove();
  m_Device->Clear(gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u, 1.0f, 0);
  m_Device->BeginScene();
  return true;
}

bool Wnd_Main::EndFrame() {
  if (!m_Device) return false;
  m_Device->EndScene();
  if (m_Letterbox) {
    m_Device->Present(&m_SrcRect, &m_DstRect);
  } else {
    m_Device->Present(nullptr, nullptr);
  }
  return true;
}
