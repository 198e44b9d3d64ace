// Top-level windows and their message queue: our stand-in for the Win32
// window, PeekMessage/DispatchMessage and a few user-interface switches.
// Two backends: SDL2 windows and fake windows that tests script (events are
// posted with PostMessage, focus set with SetFakeFocus).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct SDL_Window;

namespace plat {

class Window;

// Message numbers of the Win32 messages the system handles.
constexpr uint32_t kWmCreate = 0x0001;
constexpr uint32_t kWmDestroy = 0x0002;
constexpr uint32_t kWmActivate = 0x0006;  // wParam 1 gained, 0 lost
constexpr uint32_t kWmClose = 0x0010;
constexpr uint32_t kWmQuit = 0x0012;
constexpr uint32_t kWmSysCommand = 0x0112;
constexpr uint32_t kScScreenSave = 0xF140;
constexpr uint32_t kScMonitorPower = 0xF170;

using WndProc = intptr_t (*)(Window* window, uint32_t msg, uintptr_t wParam, intptr_t lParam);

struct Msg {
  Window* window = nullptr;
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

enum class WindowBackend { Sdl, Fake };
// Backend of windows created from now on (tests pick Fake).
void SetWindowBackend(WindowBackend backend);
WindowBackend GetWindowBackend();

struct WindowDesc {
  std::string titleCp932;  // class name and title; shown as UTF-8
  int32_t x = 0, y = 0;    // outer position (full screen: ignored)
  int32_t width = 0, height = 0;  // client size
  bool fullscreen = false;
  int32_t modeWidth = 0, modeHeight = 0, modeRefresh = 0;  // full screen mode
  WndProc proc = nullptr;
  void* createParam = nullptr;  // lParam of kWmCreate
};

// Created hidden. proc receives kWmCreate synchronously before this
// returns. Null when the window cannot be created.
Window* CreateWindow(const WindowDesc& desc);
// Destroys the window (kWmDestroy is sent first); pending messages for it
// are dropped. Null is ignored.
void DestroyWindow(Window* window);
bool IsWindow(const Window* window);

void ShowWindow(Window* window);
bool IsWindowVisible(const Window* window);
// Title as UTF-8 (what the X side shows).
std::string GetWindowTitleUtf8(const Window* window);
void SetWindowUserData(Window* window, void* data);
void* GetWindowUserData(const Window* window);
// EnableWindow: a disabled window is never the active window.
void EnableWindow(Window* window, bool enabled);
bool IsWindowEnabled(const Window* window);
// The enabled window that has the keyboard focus, or null.
Window* GetActiveWindow();
// Asks for the keyboard focus (raises the window); a disabled or unknown
// window is left as it is.
void SetFocus(Window* window);
SDL_Window* GetSdlWindow(const Window* window);  // null for fakes
// Client size as drawn (the full-screen mode size in full screen).
void GetClientSize(const Window* window, int32_t* w, int32_t* h);

// Fake backend only: give or take the focus.
void SetFakeFocus(Window* window, bool focused);

// Message queue. PeekMessage takes one message (removing it) when there is
// one; kWmQuit is delivered only when nothing else waits.
bool PeekMessage(Msg* msg);
intptr_t DispatchMessage(const Msg& msg);
void PostMessage(Window* window, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
void PostQuitMessage(int exitCode);
// Default processing: kWmClose destroys the window; everything else 0.
intptr_t DefWindowProc(Window* window, uint32_t msg, uintptr_t wParam, intptr_t lParam);
// Forgets a posted quit and all queued messages (tests).
void ResetMessageQueue();

// ShowCursor(FALSE) and the screen saver switch.
void ShowCursor(bool show);
bool IsCursorShown();
void SetScreenSaverEnabled(bool enabled);

// Size of the primary display (GetSystemMetrics SM_CXSCREEN/SM_CYSCREEN).
void GetScreenSize(int32_t* w, int32_t* h);
// AdjustWindowRect for a captioned window: the window manager draws the
// frame outside the client area here, so the outer size is the client size.
void AdjustWindowRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);

// Whether the display is known to be gone: the I/O-error handler has fired,
// or the X connection of an SDL window has hung up. From then on no window
// or GL device is destroyed through SDL, which would wait on the dead
// connection for ever; every other end tears them down (the desktop gets
// its own display mode back with the full-screen window).
bool DisplayKnownLost();
// Marks the display gone (the I/O-error handler does, before it leaves).
void NoteDisplayLost();
// DisplayKnownLost, or the X connection of this SDL window has hung up (then
// marked gone). For the teardown: a cheap look at the socket, no request.
bool SdlDisplayGone(SDL_Window* window);
// The I/O-error handler's line and end, for a loss found by a look at the
// socket (a start-up stopped before it made another request): status 1 at
// once, no exit handler run (freeing a large archive index could outlast a
// request's grace, and the line would no longer be the last).
[[noreturn]] void EndForLostDisplay();
// Fake backend: windows torn down as the SDL backend would have torn them
// down through SDL.
int FakeWindowTeardowns();

// Starts the SDL video subsystem once (thread-safe); false without a display
// (SDL's drivers without a screen, offscreen and dummy, only when
// SDL_VIDEODRIVER asks for them) or with one that does not answer the
// connection within a time, the cause set for the error box that reports
// the failure (nothing is said here).
// It also sets Xlib's I/O-error handler: a display that goes away under the
// running process ends it at once (status 1, one line on stderr).
bool EnsureSdlVideo();
// Whether SDL's video runs on a real screen (not offscreen or dummy).
bool HasSdlScreen();

}  // namespace plat
