#include "platform/window.h"

#include <SDL.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/display.h"
#include "platform/gpu_gl.h"
#include "platform/msgbox.h"
#include "platform/signals.h"
#include "platform/text.h"
#include "platform/x_display.h"

// Last: Xlib's macros (None, Bool, Status, Window) would break the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace plat {

class Window {
 public:
  WindowBackend backend = WindowBackend::Fake;
  SDL_Window* sdl = nullptr;
  uint32_t sdlId = 0;
  std::string titleUtf8;
  WndProc proc = nullptr;
  void* userData = nullptr;
  bool visible = false;
  bool enabled = true;
  bool fakeFocus = false;
  int32_t width = 0, height = 0;
};

namespace {

std::atomic<WindowBackend> g_backend{WindowBackend::Sdl};

// Windows and the queue are used from the main thread; PostMessage may come
// from any thread, so both sit under one lock.
std::recursive_mutex g_mu;
std::vector<Window*> g_windows;
std::deque<Msg> g_queue;
bool g_quitPosted = false;
int g_quitCode = 0;
bool g_cursorShown = true;

std::mutex g_videoMu;
int g_videoState = 0;  // 0 not tried, 1 up, -1 failed
std::atomic<bool> g_displayLost{false};
std::atomic<int> g_fakeTeardowns{0};

bool Live(const Window* w) {
  return w && std::find(g_windows.begin(), g_windows.end(), w) != g_windows.end();
}

Window* BySdlId(uint32_t id) {
  for (Window* w : g_windows) {
    if (w->sdl && w->sdlId == id) return w;
  }
  return nullptr;
}

// Turns pending SDL events into queued messages.
void PumpSdl() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    if (ev.type == SDL_QUIT) {
      // Signals and session end ask every window to close.
      for (Window* w : g_windows) {
        if (w->sdl) g_queue.push_back({w, kWmClose, 0, 0});
      }
    } else if (ev.type == SDL_WINDOWEVENT) {
      Window* w = BySdlId(ev.window.windowID);
      if (!w) continue;
      switch (ev.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          g_queue.push_back({w, kWmClose, 0, 0});
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          g_queue.push_back({w, kWmActivate, 1, 0});
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          g_queue.push_back({w, kWmActivate, 0, 0});
          break;
        default:
          break;
      }
    }
  }
}

}  // namespace

void SetWindowBackend(WindowBackend backend) { g_backend.store(backend); }
WindowBackend GetWindowBackend() { return g_backend.load(); }

namespace {

bool ScreenlessDriver(const char* driver) {
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// Xlib's own I/O-error handler calls exit(): the exit handlers would then
// destroy the window and the GL device through SDL, which waits on the dead
// connection for ever. This one says so on stderr and leaves at once,
// touching nothing of the display. SDL's message box is a forked child of
// ours: it has this handler too.
void WriteLostLine(const char* name) {
  char line[512];
  int n = std::snprintf(line, sizeof line, "%s: the connection to the display %s is lost; ending\n",
                        program_invocation_short_name, name && *name ? name : "(unknown)");
  if (n > 0) (void)!::write(STDERR_FILENO, line, std::min(size_t(n), sizeof line - 1));
}

int DisplayLost(Display* display) {
  WriteLostLine(display ? XDisplayString(display) : nullptr);
  NoteDisplayLost();
  NoteDisplayLostInBox();
  ::_exit(1);
}

}  // namespace

void NoteDisplayLost() { g_displayLost.store(true); }

bool DisplayKnownLost() { return g_displayLost.load(); }

bool SdlDisplayGone(SDL_Window* window) {
  if (DisplayKnownLost()) return true;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
    return false;
  // The server's end closed: whatever Xlib has noticed of it, every request
  // from here on could wait for ever (Xlib's own handler exits holding the
  // display's lock).
  pollfd p{ConnectionNumber(info.info.x11.display), POLLRDHUP, 0};
  if (::poll(&p, 1, 0) != 1 || !(p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL))) return false;
  NoteDisplayLost();
  return true;
}

void EndForLostDisplay() {
  WriteLostLine(std::getenv("DISPLAY"));
  ::_exit(1);
}

int FakeWindowTeardowns() { return g_fakeTeardowns.load(); }

bool EnsureSdlVideo() {
  std::lock_guard<std::mutex> lock(g_videoMu);
  if (g_videoState == 0) {
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    const char* askedFor = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const std::string asked = askedFor ? askedFor : "";
    const char* display = std::getenv("DISPLAY");
    const std::string name = display && *display ? display : "";
    // Without a runtime folder or a path in WAYLAND_DISPLAY no compositor can
    // be reached, and SDL's try would only print libwayland's complaint.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (asked.empty() && !(wayland && wayland[0] == '/') && !(runtime && *runtime))
      SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    // Before SDL opens the display (and again after, in case it set its own).
    XSetIOErrorHandler(DisplayLost);
    std::string why;
    bool up = false;
    XDisplayHold hold;  // until SDL's own connection is made (or not)
    if ((asked.empty() || asked.find("x11") != std::string::npos) && !name.empty() &&
        ProbeXDisplay(name, kDisplayAnswerMs, &hold) == XAnswer::Silent) {
      why = "video: the display " + Utf8ToCp932(name) + " does not answer";
    } else if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      up = true;
      // When no display answers SDL falls back to a driver without a
      // screen; the game takes one only when asked for it.
      if (asked.empty() && ScreenlessDriver(SDL_GetCurrentVideoDriver())) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        up = false;
      }
    } else if (!asked.empty()) {
      why = "video: " + Utf8ToCp932(SDL_GetError());
    }
    hold.Release();
    if (!up && why.empty())
      why = "video: cannot open the display " +
            (name.empty() ? std::string("(DISPLAY is not set)") : Utf8ToCp932(name));
    XSetIOErrorHandler(DisplayLost);
    g_videoState = why.empty() ? 1 : -1;
    // Said by whoever reports the failure (the error box, under its text).
    if (!why.empty()) SetFailureCause(why);
  }
  return g_videoState == 1;
}

bool HasSdlScreen() {
  return SDL_WasInit(SDL_INIT_VIDEO) && !ScreenlessDriver(SDL_GetCurrentVideoDriver());
}

Window* CreateWindow(const WindowDesc& desc) {
  auto* w = new Window;
  w->backend = g_backend.load();
  w->titleUtf8 = Cp932ToUtf8(desc.titleCp932);
  w->proc = desc.proc;
  w->width = desc.fullscreen ? desc.modeWidth : desc.width;
  w->height = desc.fullscreen ? desc.modeHeight : desc.height;
  if (w->width <= 0 || w->height <= 0) {
    delete w;
    return nullptr;
  }
  if (w->backend == WindowBackend::Sdl) {
    if (!EnsureSdlVideo()) {
      delete w;
      return nullptr;
    }
    gpu::gl::SetWindowAttributes(1);
    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    int x = desc.x, y = desc.y;
    if (desc.fullscreen) {
      flags |= SDL_WINDOW_FULLSCREEN;
      x = y = 0;
    }
    w->sdl = SDL_CreateWindow(w->titleUtf8.c_str(), x, y, w->width, w->height, flags);
    if (!w->sdl) {
      std::string why = "window: " + Utf8ToCp932(SDL_GetError());
      DebugOutput(why);
      SetFailureCause(why);
      delete w;
      return nullptr;
    }
    if (desc.fullscreen) {
      SDL_DisplayMode mode{};
      mode.w = desc.modeWidth;
      mode.h = desc.modeHeight;
      mode.refresh_rate = desc.modeRefresh;
      SDL_DisplayMode closest;
      if (SDL_GetClosestDisplayMode(0, &mode, &closest)) SDL_SetWindowDisplayMode(w->sdl, &closest);
    }
    w->sdlId = SDL_GetWindowID(w->sdl);
  }
  {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    g_windows.push_back(w);
  }
  if (w->proc) w->proc(w, kWmCreate, 0, reinterpret_cast<intptr_t>(desc.createParam));
  return w;
}

void DestroyWindow(Window* window) {
  {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    if (!Live(window)) return;
  }
  if (window->proc) window->proc(window, kWmDestroy, 0, 0);
  {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    if (!Live(window)) return;  // destroyed from its own kWmDestroy
    g_windows.erase(std::find(g_windows.begin(), g_windows.end(), window));
    g_queue.erase(std::remove_if(g_queue.begin(), g_queue.end(),
                                 [&](const Msg& m) { return m.window == window; }),
                  g_queue.end());
  }
  // A display known to be gone takes the window back with the connection.
  if (window->sdl ? !SdlDisplayGone(window->sdl) : !DisplayKnownLost()) {
    if (window->sdl) {
      gpu::gl::WindowGoingAway(window->sdl);
      SDL_DestroyWindow(window->sdl);
    } else {
      g_fakeTeardowns.fetch_add(1);
    }
  }
  delete window;
}

bool IsWindow(const Window* window) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  return Live(window);
}

void ShowWindow(Window* window) {
  if (!IsWindow(window)) return;
  window->visible = true;
  if (window->sdl) {
    SDL_ShowWindow(window->sdl);
    SDL_RaiseWindow(window->sdl);
  }
}

bool IsWindowVisible(const Window* window) { return IsWindow(window) && window->visible; }

std::string GetWindowTitleUtf8(const Window* window) {
  return IsWindow(window) ? window->titleUtf8 : std::string();
}

void SetWindowUserData(Window* window, void* data) {
  if (IsWindow(window)) window->userData = data;
}
void* GetWindowUserData(const Window* window) {
  return IsWindow(window) ? window->userData : nullptr;
}

void EnableWindow(Window* window, bool enabled) {
  if (IsWindow(window)) window->enabled = enabled;
}
bool IsWindowEnabled(const Window* window) { return IsWindow(window) && window->enabled; }

Window* GetActiveWindow() {
  SDL_Window* focus = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetKeyboardFocus() : nullptr;
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  for (Window* w : g_windows) {
    bool focused = w->sdl ? (focus != nullptr && w->sdl == focus) : w->fakeFocus;
    if (focused && w->enabled) return w;
  }
  return nullptr;
}

void SetFocus(Window* window) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  if (!Live(window) || !window->enabled) return;
  if (window->sdl) {
    SDL_RaiseWindow(window->sdl);
    return;
  }
  for (Window* w : g_windows) w->fakeFocus = false;
  window->fakeFocus = true;
}

SDL_Window* GetSdlWindow(const Window* window) { return IsWindow(window) ? window->sdl : nullptr; }

void GetClientSize(const Window* window, int32_t* w, int32_t* h) {
  *w = *h = 0;
  if (!IsWindow(window)) return;
  if (window->sdl) {
    int iw = 0, ih = 0;
    SDL_GL_GetDrawableSize(window->sdl, &iw, &ih);
    *w = iw;
    *h = ih;
    return;
  }
  *w = window->width;
  *h = window->height;
}

void SetFakeFocus(Window* window, bool focused) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  if (!Live(window) || window->sdl) return;
  if (focused) {
    for (Window* w : g_windows) w->fakeFocus = false;
  }
  window->fakeFocus = focused;
}

bool PeekMessage(Msg* msg) {
  PumpSdl();
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  // A termination request asks every window to close, once there is one.
  static bool s_terminationPosted = false;
  if (!s_terminationPosted && TerminationSignal() != 0 && !g_windows.empty()) {
    s_terminationPosted = true;
    for (Window* w : g_windows) g_queue.push_back({w, kWmClose, 0, 0});
  }
  if (!g_queue.empty()) {
    *msg = g_queue.front();
    g_queue.pop_front();
    return true;
  }
  if (g_quitPosted) {
    g_quitPosted = false;
    *msg = Msg{nullptr, kWmQuit, uintptr_t(g_quitCode), 0};
    return true;
  }
  return false;
}

intptr_t DispatchMessage(const Msg& msg) {
  WndProc proc = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    if (!Live(msg.window)) return 0;
    proc = msg.window->proc;
  }
  if (!proc) return DefWindowProc(msg.window, msg.message, msg.wParam, msg.lParam);
  return proc(msg.window, msg.message, msg.wParam, msg.lParam);
}

void PostMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  if (message == kWmQuit) {
    g_quitPosted = true;
    g_quitCode = int(wParam);
    return;
  }
  if (!Live(window)) return;
  g_queue.push_back({window, message, wParam, lParam});
}

void PostQuitMessage(int exitCode) {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  g_quitPosted = true;
  g_quitCode = exitCode;
}

intptr_t DefWindowProc(Window* window, uint32_t msg, uintptr_t, intptr_t) {
  if (msg == kWmClose) DestroyWindow(window);
  return 0;
}

void ResetMessageQueue() {
  std::lock_guard<std::recursive_mutex> lock(g_mu);
  g_queue.clear();
  g_quitPosted = false;
  g_quitCode = 0;
}

void ShowCursor(bool show) {
  g_cursorShown = show;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}
bool IsCursorShown() { return g_cursorShown; }

void SetScreenSaverEnabled(bool enabled) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  if (enabled) {
    SDL_EnableScreenSaver();
  } else {
    SDL_DisableScreenSaver();
  }
}

void GetScreenSize(int32_t* w, int32_t* h) {
  if (!GetDesktopSize(w, h)) *w = *h = 0;
}

void AdjustWindowRect(int32_t*, int32_t*, int32_t*, int32_t*) {}

}  // namespace plat
