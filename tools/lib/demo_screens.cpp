/*
 * Paints the screen pictures on in-memory canvases and returns them as PSD bytes. The loading
 * picture and the two menus fill a 1280 x 720 canvas and leave through CanvasPsd, while captions
 * and the help card size their canvas to their words and hand PlacedPsd a position on a 1280 x 720
 * document. Both menus share MenuPanel, and the stage title and clear captions share
 * MakeCaptionPsd. Calls keep no state between them; within one, drawing order matters because
 * later shapes cover earlier ones.
 */
#include "tools/lib/demo_screens.h"

#include <algorithm>
#include <cmath>

#include "tools/lib/demo_canvas.h"
#include "tools/lib/demo_hud.h"

namespace tools {

namespace {

constexpr float kPi = 3.1415927f;

// Rows of the two-item menus: the cursor's top-left and the words right of it.
constexpr int32_t kMenuWordX = 474;
// These must equal the heights the menu cursor is drawn at, or arrow and word drift apart.
constexpr int32_t kMenuY[2] = {424, 474};

// A skyline of gables, chimneys and a clock tower along the bottom.
void Skyline(Canvas& c, int32_t base, uint32_t colour, int seed) {
  // Xorshift state: one seed gives one skyline on every run. It must not be zero, since zero would
  // repeat forever.
  uint32_t r = 2463534242u + uint32_t(seed) * 977u;
  auto next = [&] {
    r ^= r << 13;
    r ^= r >> 17;
    r ^= r << 5;
    return r;
  };
  int32_t x = 0;
  while (x < c.w) {
    // Width is 40 to 129 and height 40 to 169; the minimum width also guarantees that the loop
    // advances.
    int32_t w = 40 + int32_t(next() % 90), h = 40 + int32_t(next() % 130);
    c.Rect(x, base - h, w, c.h - base + h, colour);
    // A gable or a chimney.
    if (next() % 2) {
      // Each row is 2 pixels narrower and rises half a pixel, so a width of 80 gives 40 rows and a
      // gable 20 pixels high.
      for (int32_t j = 0; j < w / 2; ++j) c.Rect(x + j, base - h - j / 2, w - 2 * j, 1, colour);
    } else {
      c.Rect(x + w / 4, base - h - 24, 10, 24, colour);
    }
    // Lit windows.
    for (int32_t wy = base - h + 14; wy < c.h - 10; wy += 22)
      for (int32_t wx = x + 8; wx < x + w - 10; wx += 16)
        if (next() % 3 == 0) c.Rect(wx, wy, 6, 9, 0xFFE8B850);
    x += w + int32_t(next() % 12);
  }
  // The clock tower.
  const int32_t tx = c.w * 3 / 4;
  c.Rect(tx - 30, base - 260, 60, 260 + c.h - base, colour);
  c.Disc(float(tx), float(base - 220), 24, 0xFFF2E6C8);
  c.Ring(float(tx), float(base - 220), 21, 24, kDemoBrassDark);
  c.Rect(tx - 1, base - 238, 3, 19, kDemoBrassDark);
  c.Rect(tx - 1, base - 221, 14, 3, kDemoBrassDark);
  for (int32_t j = 0; j < 40; ++j) c.Rect(tx - 30 + j * 3 / 4, base - 260 - j, 60 - j * 3 / 2, 1, colour);
}

void MenuPanel(Canvas& c, const std::string& title, const std::string& item0, const std::string& item1,
               const std::string& note) {
  // The frame under it darkened, except the score's plate: the player
  // sees the score the game stands at (and ends with on the continue screen).
  constexpr int32_t m = 4;
  // Three rectangles that do not overlap, so nothing is darkened twice: left of the plate, right
  // of it, and everything below.
  const int32_t x0 = kHudScorePlateX - m, x1 = kHudScorePlateX + kHudScorePlateW + m;
  const int32_t y1 = kHudScorePlateY + kHudScorePlateH + m;
  c.BlendRect(0, 0, x0, y1, 0x90000000);
  c.BlendRect(x1, 0, c.w - x1, y1, 0x90000000);
  c.BlendRect(0, y1, c.w, c.h - y1, 0x90000000);
  c.Panel(380, 290, 520, 266);
  c.TextAt(640, 322, title, 2.6f, kDemoBrass, 0xE0000000);
  c.Rect(420, 394, 440, 2, kDemoBrassDark);
  c.Text(float(kMenuWordX), kMenuY[0] + kArrowDrop, item0, 1.5f, kDemoCream, 0xC0000000);
  c.Text(float(kMenuWordX), kMenuY[1] + kArrowDrop, item1, 1.5f, kDemoCream, 0xC0000000);
  if (!note.empty()) c.TextAt(640, 526, note, 0.8f, 0xFFB0A890);
}

}  // namespace

std::vector<uint8_t> MakeIntermissionPsd(const DemoStageText& text, int stage) {
  Canvas c(1280, 720);
  const uint32_t tops[3] = {0xFF1A1030, 0xFF0E2038, 0xFF200A10};
  const uint32_t bottoms[3] = {0xFF8A4A30, 0xFF4A7A98, 0xFF5A2020};
  // Palettes repeat every three stages: stage 4 uses index 0 again. Stages count from 1, as 0
  // would index -1.
  const int s = (stage - 1) % 3;
  c.Gradient(tops[s], bottoms[s]);
  // A low sun or moon, and gears turning in the sky.
  c.Disc(980, 250, 90, MixArgb(bottoms[s], 0xFFFFE8B0, 0.55f));
  c.Cog(180, 170, 60, MixArgb(tops[s], kDemoBrassDark, 0.6f));
  c.Cog(285, 250, 34, MixArgb(tops[s], kDemoBrassDark, 0.5f));
  Skyline(c, 600, MixArgb(tops[s], 0xFF000000, 0.5f), stage);
  c.BlendRect(0, 120, 1280, 210, 0x70000000);
  c.TextCentred(140, text.title, 5.0f, kDemoBrass, 0xE0000000);
  c.Rect(340, 250, 600, 4, kDemoBrass);
  c.TextCentred(272, text.name, 1.8f, kDemoCream, 0xE0000000);
  if (!text.hints.empty()) {
    // The panel's bottom stays at 624 and it grows upward: three hints give h = 120, a top of 504
    // and text at 522, 552 and 582.
    const int32_t h = 30 + 30 * int32_t(text.hints.size());
    c.Panel(240, 640 - h - 16, 800, h);
    int32_t y = 640 - h + 2;
    for (const std::string& hint : text.hints) {
      c.TextAt(640, y, hint, 1.0f, kDemoCream, 0xC0000000);
      y += 30;
    }
  }
  return CanvasPsd("intermission", c);
}

std::vector<uint8_t> MakePausePsd() {
  Canvas c(1280, 720);
  MenuPanel(c, "PAUSE", "RESUME", "QUIT TO TITLE", "");
  return CanvasPsd("pause", c);
}

std::vector<uint8_t> MakeContinuePsd() {
  Canvas c(1280, 720);
  MenuPanel(c, "CONTINUE?", "CONTINUE", "END", "a continue starts the score again from 0");
  return CanvasPsd("continue", c);
}

std::vector<uint8_t> MakeCaptionPsd(const std::string& layer, const std::string& big, const std::string& small) {
  const float bigScale = 3.2f;
  const int32_t w = int32_t(std::max(Canvas::Width(big, bigScale), Canvas::Width(small, 1.4f))) + 80;
  Canvas c(w, 150);
  // A brass ribbon behind the words, fading at both ends.
  for (int32_t x = 0; x < w; ++x) {
    // Half a sine wave, doubled and capped, reaches full strength a sixth of the way in: for w =
    // 600, from x = 100 to 500.
    float t = std::sin(kPi * float(x) / float(w));
    uint32_t a = uint32_t(std::lround(200.0f * std::min(1.0f, t * 2.0f)));
    c.BlendRect(x, 20, 1, 110, (a << 24) | 0x101828);
    c.Blend(x, 20, (a << 24) | 0xD8A846);
    c.Blend(x, 129, (a << 24) | 0xD8A846);
  }
  c.TextAt(float(w) * 0.5f, 32, big, bigScale, kDemoBrass, 0xE0000000);
  if (!small.empty()) c.TextAt(float(w) * 0.5f, 98, small, 1.4f, kDemoCream, 0xC0000000);
  // The layer only points at the local canvas, so the document must be built before returning.
  return PlacedPsd(1280, 720, {{layer, (1280 - w) / 2, 200, &c}});
}

std::vector<uint8_t> MakeHelpCardPsd(const std::vector<std::string>& lines) {
  float widest = 0;
  for (const std::string& l : lines) widest = std::max(widest, Canvas::Width(l, 1.0f));
  // The card grows upward from kCardBottom: three lines make h = 118 and a top of 534.
  const int32_t w = int32_t(widest) + 64, h = kCardLineStep * int32_t(lines.size()) + 28;
  Canvas c(w, h);
  // Translucent, so what flies behind it still shows.
  c.BlendRect(0, 0, w, h, 0xB0101828);
  c.Frame(0, 0, w, h, 2, kDemoBrass);
  int32_t y = 16;
  for (size_t i = 0; i < lines.size(); ++i, y += kCardLineStep)
    c.TextAt(float(w) * 0.5f, y, lines[i], 1.0f, i == 0 ? kDemoBrass : kDemoCream, 0xE0000000);
  return PlacedPsd(1280, 720, {{"card", (1280 - w) / 2, kCardBottom - h, &c}});
}

std::vector<uint8_t> MakeStageTitlePsd(const DemoStageText& text) {
  return MakeCaptionPsd("title", text.title, text.name);
}

std::vector<uint8_t> MakeStageClearPsd() { return MakeCaptionPsd("clear", "STAGE CLEAR", ""); }

}  // namespace tools
