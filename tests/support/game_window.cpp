/*
 * Drives a game window through shell commands on a private display and judges what it shows by
 * counting coloured pixels. Find has to succeed before Take, because it stores the origin that the
 * crop uses. Take writes the picture to one scratch file and reads it back as a WindowShot;
 * WaitFor repeats that until a predicate such as DemoHud accepts the shot. The Demo checks use
 * fixed rectangles and thresholds, so they depend on the demo's layout and on the size of the
 * shot.
 */
#include "tests/support/game_window.h"

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <utility>
#include <vector>

#include "game/game_main.h"
#include "game/game_options.h"
#include "tools/lib/demo_hud.h"
#include "tools/lib/demo_screens.h"
#include "tools/lib/demo_screens_ending.h"

namespace bwtest {

std::string ReadWholeFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void WindowShot::Pixel(int x, int y, int* r, int* g, int* b) const {
  // Rows are stored top to bottom, three bytes a pixel: (640, 100) in a 1280-wide shot starts at
  // byte 385920. Nothing checks the range, so test ok() first and keep x and y inside the shot.
  // The casts below keep bytes above 127 from turning negative where char is signed.
  size_t i = (size_t(y) * size_t(w) + size_t(x)) * 3;
  *r = uint8_t(rgb[i]);
  *g = uint8_t(rgb[i + 1]);
  *b = uint8_t(rgb[i + 2]);
}

int WindowShot::Count(int x, int y, int cw, int ch, const std::function<bool(int, int, int)>& pred) const {
  int n = 0;
  for (int j = y; j < y + ch; ++j)
    for (int i = x; i < x + cw; ++i) {
      int r, g, b;
      Pixel(i, j, &r, &g, &b);
      if (pred(r, g, b)) ++n;
    }
  return n;
}

bool BrassPixel(int r, int g, int b) { return r > 170 && g > 120 && g < 200 && b < 110; }

bool DemoLogo(const WindowShot& t) {
  int r, g, b;
  t.Pixel(640, 650, &r, &g, &b);
  // The brass count alone would not tell this screen from others with brass words there, so a
  // bluish point lower down is required as well.
  return b > r + 20 && t.Count(400, 240, 480, 120, BrassPixel) > 2000;
}

bool DemoOpeningCaption(const WindowShot& t) {
  return t.Count(400, 230, 480, 72, BrassPixel) > 1500 &&
         t.Count(400, 230, 480, 72, [](int r, int g, int b) { return r + g + b < 150; }) > 8000;
}

// The arrow's image shows kArrowDrop below where the game draws it (592).
bool DemoTitleCursor(const WindowShot& t) { return t.Count(213, 588 + tools::kArrowDrop, 40, 38, BrassPixel) > 150; }

namespace {
int Where(const WindowShot& t, const std::vector<std::pair<float, float>>& spots, int size) {
  // A spot must be more than one fifth brass to count: over 180 pixels for size 30, over 80 for
  // size 20. As the comparison is strict, the earlier spot wins a tie, and -1 remains when none
  // passes.
  int best = -1, most = size * size / 5;
  for (size_t i = 0; i < spots.size(); ++i) {
    const int n = t.Count(int(spots[i].first), int(spots[i].second), size, size, BrassPixel);
    if (n > most) most = n, best = int(i);
  }
  return best;
}
}  // namespace

// The arrows are 30 x 30, the practice row's diamonds 20 x 20.
int DemoTitleItem(const WindowShot& t) {
  std::vector<std::pair<float, float>> spots;
  for (float x : kTitleCursorX) spots.push_back({x, kTitleCursorY + float(tools::kArrowDrop)});
  return Where(t, spots, 30);
}

int DemoOptionRow(const WindowShot& t) {
  std::vector<std::pair<float, float>> spots;
  for (float y : options::kRowY) spots.push_back({options::kRowX, y + float(tools::kArrowDrop)});
  return Where(t, spots, 30);
}

int DemoPracticeStage(const WindowShot& t) {
  std::vector<std::pair<float, float>> spots;
  for (float x : options::kPracticeX) spots.push_back({x, options::kPracticeY + float(tools::kValueDrop)});
  return Where(t, spots, 20);
}

bool DemoHud(const WindowShot& t) {
  return t.Count(tools::kHudScorePlateX + 6, 12, 80, 26, BrassPixel) > 60 && t.Count(1120, 12, 80, 26, BrassPixel) > 60;
}

bool DemoBossGauge(const WindowShot& t) {
  // The strip holds 2880 pixels, so a gauge that is red over about a seventh of it still counts.
  return t.Count(280, 52, 720, 4, [](int r, int g, int b) { return r > 190 && g < 110 && b < 100; }) > 400;
}

// The endings' "THE END", with nothing brass beside it on its rows: the
// title's wider name stands at the same height.
bool DemoEnding(const WindowShot& t) {
  const int top = tools::kEndingWordsTop;
  return t.Count(500, top, 280, 60, BrassPixel) > 2000 &&
         t.Count(330, top, 100, 60, BrassPixel) + t.Count(850, top, 100, 60, BrassPixel) < 100;
}

// The character grid's frame, left and right.
bool DemoNameEntry(const WindowShot& t) {
  return t.Count(676, 150, 12, 360, BrassPixel) > 1000 && t.Count(1206, 150, 12, 360, BrassPixel) > 1000;
}

// "GAME OVER" under a dark red sky (the logo's name stands there too, under blue).
bool DemoGameOver(const WindowShot& t) {
  int r, g, b;
  t.Pixel(640, 100, &r, &g, &b);
  return r > b && t.Count(440, 270, 400, 70, BrassPixel) > 2500;
}

bool ReachDemoTitle(const std::function<WindowShot()>& take, const std::function<void()>& press,
                    const std::function<bool()>& running, int timeoutMs) {
  long long deadline = NowMs() + timeoutMs;
  while (NowMs() < deadline && running()) {
    WindowShot s = take();
    // The cursor is tested before the press, so a shot that shows it returns without a decide
    // being sent.
    if (s.ok() && DemoTitleCursor(s)) return true;
    if (s.ok() && (DemoLogo(s) || DemoOpeningCaption(s))) press();
    SleepMs(300);
  }
  return false;
}

std::string GameWindow::X(const std::string& command) const { return RunCapture(x_->display(), command); }

bool GameWindow::Find(int timeoutMs) {
  long long deadline = NowMs() + timeoutMs;
  while (NowMs() < deadline && game_->Running()) {
    std::string id = X("xdotool search --name 'ver\\.'");
    if (!id.empty()) {
      // The search prints one id a line when several windows match; the first is taken.
      id = id.substr(0, id.find('\n'));
      // Refused until the window is mapped.
      if (!X("sh -c 'xdotool windowfocus --sync " + id + " && echo focused'").empty()) {
        std::smatch m;
        std::string geo = X("xdotool getwindowgeometry " + id);
        if (std::regex_search(geo, m, std::regex("Position: (\\d+),(\\d+)"))) {
          x0_ = std::stoi(m[1]);
          y0_ = std::stoi(m[2]);
          return true;
        }
      }
    }
    SleepMs(100);
  }
  return false;
}

WindowShot GameWindow::Take() const {
  WindowShot s;
  const std::string file = scratch_ + "/shot.rgb";
  // Without this, a failed capture would read the previous picture again. With the file gone the
  // bytes come back empty and ok() is false.
  std::remove(file.c_str());
  X("import -window root -crop " + std::to_string(w_) + "x" + std::to_string(h_) + "+" + std::to_string(x0_) + "+" +
    std::to_string(y0_) + " -depth 8 rgb:" + file);
  s.rgb = ReadWholeFile(file);
  s.w = w_;
  s.h = h_;
  return s;
}

bool GameWindow::WaitFor(const std::function<bool(const WindowShot&)>& pred, WindowShot* last, int timeoutMs) {
  long long deadline = NowMs() + timeoutMs;
  while (NowMs() < deadline && game_->Running()) {
    *last = Take();
    // A failed capture is skipped and tried again; on a false return *last may therefore be a shot
    // that is not ok().
    if (last->ok() && pred(*last)) return true;
    SleepMs(200);
  }
  return false;
}

void GameWindow::Press(const std::string& key, const char* hold) const {
  X("xdotool keydown " + key + " sleep " + hold + " keyup " + key);
}

void GameWindow::Hold(const std::string& key, bool down) const {
  X(std::string("xdotool ") + (down ? "keydown " : "keyup ") + key);
}

int GameWindow::EscapeAndWait(int attempts) {
  // Esc is read once a frame: a slow frame may miss a press.
  for (int i = 0; i < attempts; ++i) {
    Press("Escape", "0.4");
    // Wait returns as soon as the game ends, and a death by signal also gives a value of 0 or
    // more, so only a game still running gets another Esc.
    int status = game_->Wait(4000);
    if (status >= 0) return status;
  }
  return game_->Wait(kHangMs);
}

void GameWindow::SavePng(const std::string& path) const {
  // Reads the raw file left by the latest Take, which has no header; the size and depth must
  // therefore be given here.
  X("convert -size " + std::to_string(w_) + "x" + std::to_string(h_) + " -depth 8 rgb:" + scratch_ + "/shot.rgb " +
    path);
}

}  // namespace bwtest
