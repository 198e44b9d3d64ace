#include "tools/lib/demo_hud.h"

#include <cmath>
#include <deque>

#include "tools/lib/demo_builder.h"

namespace tools {

namespace {

constexpr uint32_t kPlate = 0xB8101828;
constexpr uint32_t kInk = 0xFF05070E;
constexpr uint32_t kAmber = 0xFFFFB040;
constexpr uint32_t kRed = 0xFFE8483A;
constexpr int32_t kBarY = kHudBarY, kBarH = 40;

// A plate with a brass rim, drawn into c at (x, y).
void Plate(Canvas& c, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rim = kDemoBrass) {
  c.BlendRect(x, y, w, h, kPlate);
  c.Frame(x, y, w, h, 2, rim);
  c.Rect(x + 3, y + 3, w - 6, 1, 0x40FFFFFF);
}

// A label of the demo font at scale 1 (its glyphs are 20 units tall).
void Label(Canvas& c, int32_t x, int32_t y, const std::string& s, uint32_t colour, float scale = 1.0f) {
  c.Text(float(x), y, s, scale, colour, 0xC0000000);
}

const char* const kWeaponNames[5] = {"5-WAY", "WINDER", "LASER", "HOMING", "FUNNEL"};

}  // namespace

Canvas HudDigit(int32_t glyph, int32_t height) {
  Canvas c(kHudDigitW, height);
  // Seven segments, so each digit reads plainly at any picture size.
  static const uint8_t kSegments[12] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F, 0x00, 0x40};
  if (glyph < 0 || glyph > 11) return c;
  const uint8_t m = kSegments[glyph];
  const int32_t t = 2, l = 2, r = kHudDigitW - 3, top = 1, mid = height / 2, bot = height - 2;
  auto h = [&](int32_t y) { c.Rect(l + 1, y - 1, r - l - 1, t + 1, kDemoCream); };
  auto v = [&](int32_t x, int32_t y0, int32_t y1) { c.Rect(x - 1, y0, t + 1, y1 - y0, kDemoCream); };
  if (glyph == 1) {
    // Two segments alone read as a capital I: a stem with a flag and a foot.
    const int32_t stem = kHudDigitW / 2;
    v(stem, top, bot + 1);
    for (int32_t i = 0; i < 3; ++i) c.Rect(stem - 2 - i, top + 1 + i, 2, 2, kDemoCream);
    c.Rect(stem - 3, bot - 1, 7, t + 1, kDemoCream);
    return c;
  }
  if (m & 0x01) h(top + 1);
  if (m & 0x02) v(r, top + 1, mid);
  if (m & 0x04) v(r, mid, bot);
  if (m & 0x08) h(bot);
  if (m & 0x10) v(l, mid, bot);
  if (m & 0x20) v(l, top + 1, mid);
  if (m & 0x40) h(mid);
  return c;
}

DemoHudSprites AddDemoHud(DemoBuilder& b) {
  DemoHudSprites ids;
  std::deque<Canvas> canvases;  // stable addresses for the layer list
  std::vector<PlacedLayer> layers;
  auto layer = [&](const std::string& name, int32_t x, int32_t y, Canvas c) {
    canvases.push_back(std::move(c));
    layers.push_back({name, x, y, &canvases.back()});
  };

  // Speed: a plate with its label; NORMAL and HIGH light the window in it.
  {
    Canvas c(168, kBarH);
    Plate(c, 0, 0, 168, kBarH);
    Label(c, 10, 10, "SPEED", kDemoBrass);
    c.BlendRect(86, 7, 74, 26, 0xC0000000);
    layer("speed_frame", 16, kBarY, std::move(c));
    Canvas n(74, 26);
    n.Text(6, 3, "NORM", 1.0f, kDemoCream);
    layer("speed_normal", 16 + 86, kBarY + 7, std::move(n));
    Canvas hi(74, 26);
    hi.Rect(0, 0, 74, 26, 0x60FF5A20);
    hi.Text(8, 3, "HIGH", 1.0f, kAmber);
    layer("speed_high", 16 + 86, kBarY + 7, std::move(hi));
  }
  // The shield plate also carries the top bar's plates for score and ships.
  {
    Canvas c(1280, 720);
    Plate(c, 196, kBarY, 236, kBarH);
    Label(c, 206, kBarY + 10, "SHIELD", kDemoBrass);
    for (int i = 0; i < 5; ++i) c.Frame(300 + i * 26, kBarY + 9, 22, 22, 2, kDemoBrassDark);
    Plate(c, kHudScorePlateX, kHudScorePlateY, kHudScorePlateW, kHudScorePlateH);
    Label(c, kHudScorePlateX + 10, kHudScorePlateY + 7, "SCORE", kDemoBrass);
    Plate(c, 1112, 8, 160, 34);
    Label(c, 1124, 15, "SHIPS", kDemoBrass);
    // A small wren beside the count.
    for (int32_t y = 0; y < 12; ++y)
      for (int32_t x = 0; x < 22; ++x) {
        bool body = std::abs(y - 6) * 3 < 22 - x && x > 2;
        bool wing = x > 8 && x < 14 && y > 1 && y < 11;
        if (body || wing) c.Put(1200 + x, 19 + y, wing ? kDemoBrass : 0xFF6AA8E8);
      }
    layer("shield_frame", 0, 0, std::move(c));
    for (int i = 0; i < 5; ++i) {
      Canvas cell(18, 18);
      uint32_t colour = MixArgb(0xFF6CE070, 0xFFE8D040, float(i) / 4.0f);
      cell.Rect(0, 0, 18, 18, colour);
      cell.Rect(0, 0, 18, 4, MixArgb(colour, 0xFFFFFFFF, 0.5f));
      layer("shield_cell" + std::to_string(i), 302 + i * 26, kBarY + 11, std::move(cell));
    }
  }
  // The two number fonts: twelve glyph layers each, every one at the place
  // of the number's last digit.
  for (int g = 0; g < 12; ++g) layer("score_digit" + std::to_string(g), kHudScoreX, kHudScoreY, HudDigit(g));
  for (int g = 0; g < 12; ++g) layer("lives_digit" + std::to_string(g), kHudLivesX, kHudLivesY, HudDigit(g));
  // Weapons: a dim and a lit frame each, in the order the C key cycles them.
  for (int w = 0; w < 5; ++w) {
    const int32_t x = 744 + w * 106;
    for (int lit = 0; lit < 2; ++lit) {
      Canvas c(100, kBarH);
      if (lit) {
        c.BlendRect(0, 0, 100, kBarH, 0xD0402A10);
        c.Frame(0, 0, 100, kBarH, 3, kAmber);
        c.TextAt(50, 10, kWeaponNames[w], 1.0f, 0xFFFFF0C0, 0xC0000000);
      } else {
        c.BlendRect(0, 0, 100, kBarH, kPlate);
        c.Frame(0, 0, 100, kBarH, 2, kDemoBrassDark);
        c.TextAt(50, 10, kWeaponNames[w], 1.0f, 0xFF8A8070);
      }
      layer(std::string("weapon") + char('0' + w) + (lit ? "_on" : "_off"), x, kBarY, std::move(c));
    }
  }
  b.Texture("hud.psd", PlacedPsd(1280, 720, layers));
  auto sprite = [&](const std::string& name) { return b.Sprite("hud.psd", name); };
  ids.speedFrame = sprite("speed_frame");
  ids.speedNormal = sprite("speed_normal");
  ids.speedHigh = sprite("speed_high");
  ids.shieldFrame = sprite("shield_frame");
  for (int i = 0; i < 5; ++i) ids.shieldCells[i] = sprite("shield_cell" + std::to_string(i));
  ids.scoreFont = sprite("score_digit0");
  for (int g = 1; g < 12; ++g) sprite("score_digit" + std::to_string(g));
  ids.livesFont = sprite("lives_digit0");
  for (int g = 1; g < 12; ++g) sprite("lives_digit" + std::to_string(g));
  for (int w = 0; w < 5; ++w) {
    ids.weaponFrames[w][0] = sprite(std::string("weapon") + char('0' + w) + "_off");
    ids.weaponFrames[w][1] = sprite(std::string("weapon") + char('0' + w) + "_on");
  }

  // The boss gauge: a frame across the top; gauge 0 (the second form) under
  // gauge 1 (the first form); both shrink toward their left edge.
  {
    std::vector<Canvas> g;
    g.reserve(3);
    Canvas frame(720, 34);
    Plate(frame, 0, 0, 720, 34, kRed);
    Label(frame, 12, 7, "BOSS", kRed);
    frame.BlendRect(78, 8, 630, 18, 0xE0000000);
    g.push_back(std::move(frame));
    Canvas g0(626, 14);
    for (int32_t x = 0; x < g0.w; ++x) {
      uint32_t col = MixArgb(0xFFB02818, 0xFFFF6040, float(x) / float(g0.w));
      g0.Rect(x, 0, 1, 14, col);
    }
    g0.Rect(0, 0, g0.w, 3, 0x60FFFFFF);
    g.push_back(std::move(g0));
    Canvas g1(626, 14);
    for (int32_t x = 0; x < g1.w; ++x) g1.Rect(x, 0, 1, 14, MixArgb(0xFFA07020, 0xFFFFD860, float(x) / float(g1.w)));
    g1.Rect(0, 0, g1.w, 3, 0x70FFFFFF);
    g.push_back(std::move(g1));
    b.Texture("boss_gauge.psd", PlacedPsd(1280, 720,
                                          {{"boss_frame", 280, 52, &g[0]},
                                           {"boss_gauge0", 360, 62, &g[1]},
                                           {"boss_gauge1", 360, 62, &g[2]}}));
    ids.bossFrame = b.Sprite("boss_gauge.psd", "boss_frame");
    ids.bossGauge0 = b.Sprite("boss_gauge.psd", "boss_gauge0");
    ids.bossGauge1 = b.Sprite("boss_gauge.psd", "boss_gauge1");
  }

  // The warning banner: hazard stripes above and below a row of words; each
  // row is one 400-pixel tile that the banner repeats and scrolls.
  {
    std::vector<Canvas> w;
    w.reserve(3);
    for (int row = 0; row < 3; ++row) {
      if (row == 1) {
        Canvas t(400, 64);
        t.BlendRect(0, 0, 400, 64, 0xA0300000);
        t.TextAt(200, 8, "WARNING", 2.4f, kRed, 0xE0000000);
        w.push_back(std::move(t));
      } else {
        Canvas s(400, 22);
        for (int32_t y = 0; y < 22; ++y)
          for (int32_t x = 0; x < 400; ++x) s.Put(x, y, ((x + y) / 20) % 2 ? 0xF0101010 : 0xF0F0C020);
        w.push_back(std::move(s));
      }
    }
    b.Texture("warning.psd", PlacedPsd(1280, 720,
                                       {{"warning_top", 0, 270, &w[0]},
                                        {"warning_words", 0, 296, &w[1]},
                                        {"warning_bottom", 0, 364, &w[2]}}));
    ids.warning[0] = b.Sprite("warning.psd", "warning_top");
    ids.warning[1] = b.Sprite("warning.psd", "warning_words");
    ids.warning[2] = b.Sprite("warning.psd", "warning_bottom");
  }
  return ids;
}

DemoFinalScoreSprites AddDemoFinalScore(DemoBuilder& b) {
  std::deque<Canvas> canvases;
  std::vector<PlacedLayer> layers;
  Canvas plate(kFinalPlateW, kFinalPlateH);
  Plate(plate, 0, 0, kFinalPlateW, kFinalPlateH);
  Label(plate, 20, (kFinalPlateH - 24) / 2, "FINAL SCORE", kDemoBrass, 1.2f);
  canvases.push_back(std::move(plate));
  layers.push_back({"final_plate", kFinalPlateX, kFinalPlateY, &canvases.back()});
  for (int g = 0; g < 12; ++g) {
    canvases.push_back(HudDigit(g, kFinalDigitH));
    layers.push_back({"final_digit" + std::to_string(g), kFinalScoreX, kFinalScoreY, &canvases.back()});
  }
  b.Texture("final_score.psd", PlacedPsd(1280, 720, layers));
  DemoFinalScoreSprites ids;
  ids.plate = b.Sprite("final_score.psd", "final_plate");
  ids.scoreFont = b.Sprite("final_score.psd", "final_digit0");
  for (int g = 1; g < 12; ++g) b.Sprite("final_score.psd", "final_digit" + std::to_string(g));
  return ids;
}

}  // namespace tools
