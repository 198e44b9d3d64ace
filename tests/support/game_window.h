// The real game's window under a private Xvfb, for end-to-end tests:
// finding and focusing it, screenshots of its client area, and keys held
// through xdotool. Every wait is bounded.
#pragma once
#include <stdlib.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <string>

#include "tests/support/proc.h"

namespace bwtest {

std::string ReadWholeFile(const std::string& path);

// Calls of the save-data functions for a test's home folder (they find the
// save folder by HOME).
template <typename F>
bool InHome(const std::string& home, F f) {
  std::string old = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_DOCUMENTS_DIR");
  bool ok = f();
  setenv("HOME", old.c_str(), 1);
  return ok;
}

// One screenshot of the window (w x h from its client origin) as RGB bytes.
struct WindowShot {
  std::string rgb;
  int w = 0, h = 0;
  bool ok() const { return w > 0 && rgb.size() == size_t(w) * size_t(h) * 3; }
  void Pixel(int x, int y, int* r, int* g, int* b) const;
  // Pixels of the rectangle (x, y, w, h) for which pred holds.
  int Count(int x, int y, int cw, int ch, const std::function<bool(int, int, int)>& pred) const;
};

// The demo's brass (menu cursors, the HUD frames, names).
bool BrassPixel(int r, int g, int b);

// The demo's first screens, at 1280 x 720: the logo, the opening's caption
// and the title's cursor on START. A decide is pressed only on the first
// two: one held into the title's first frame would start a game.
bool DemoLogo(const WindowShot& t);
bool DemoOpeningCaption(const WindowShot& t);
bool DemoTitleCursor(const WindowShot& t);
// Of the places a demo cursor may show, the one it covers most with brass;
// -1 for none: the title's items, the options menu's rows, the practice
// row's stages (each image shows below the point the game draws it at).
int DemoTitleItem(const WindowShot& t);
int DemoOptionRow(const WindowShot& t);
int DemoPracticeStage(const WindowShot& t);
// A stage's HUD (the top plates' words: SCORE in the middle, SHIPS on the
// right) and the boss's red gauge across the top.
bool DemoHud(const WindowShot& t);
bool DemoBossGauge(const WindowShot& t);
// The end of a game at 1280 x 720: an ending card, the name entry's
// character grid, the game-over screen. Decides are pressed on them, so
// none may hold on the title, with or without its cursor.
bool DemoEnding(const WindowShot& t);
bool DemoNameEntry(const WindowShot& t);
bool DemoGameOver(const WindowShot& t);
// Screenshots by take() until the title's cursor shows, with a decide by
// press() on the logo and the opening to cut them short; false when the
// title did not come before the deadline or while running() held.
bool ReachDemoTitle(const std::function<WindowShot()>& take, const std::function<void()>& press,
                    const std::function<bool()>& running, int timeoutMs);

class GameWindow {
 public:
  // scratch: a folder for the screenshot files.
  GameWindow(const XServer* x, Process* game, std::string scratch, int w = 1280, int h = 720)
      : x_(x), game_(game), scratch_(std::move(scratch)), w_(w), h_(h) {}

  std::string X(const std::string& command) const;
  // Finds the window by its title and focuses it (no window manager does).
  bool Find(int timeoutMs);
  // The client area's top-left on the screen, once found.
  int x0() const { return x0_; }
  int y0() const { return y0_; }
  WindowShot Take() const;
  // Screenshots until one satisfies pred (last holds the final one).
  bool WaitFor(const std::function<bool(const WindowShot&)>& pred, WindowShot* last, int timeoutMs);
  // Down for `hold` seconds and up, in one xdotool run: a second process on
  // a busy machine would lengthen the hold past the menus' key repeat.
  void Press(const std::string& key, const char* hold = "0.25") const;
  void Hold(const std::string& key, bool down) const;
  // Esc until the game ends: its status, or -1.
  int EscapeAndWait(int attempts = 5);
  // Saves the last screenshot as a PNG (for a failure's message).
  void SavePng(const std::string& path) const;

 private:
  const XServer* x_;
  Process* game_;
  std::string scratch_;
  int w_, h_;
  int x0_ = 0, y0_ = 0;
};

}  // namespace bwtest
