// The demo's pictures as the game reads them (its own Photoshop reader),
// checked where the game draws over or beside them: the title's words
// beside their cursors and its key lines, the top-left corner the game
// writes "NowLoading..." and the frame rate in, the number font's one, the
// stages' help cards, the ranking's red prompt, the name-entry cursor and
// the ending's words and final score; and the looks by which the
// end-to-end plays tell the screens apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/game_main.h"
#include "game/game_options.h"
#include "graphics/psd.h"
#include "tests/support/game_window.h"
#include "tools/lib/demo_builder.h"
#include "tools/lib/demo_canvas.h"
#include "tools/lib/demo_data.h"
#include "tools/lib/demo_hud.h"
#include "tools/lib/demo_screens.h"
#include "tools/lib/demo_screens_ending.h"
#include "tools/lib/demo_screens_options.h"

namespace {

// The layers of one picture, each placed on the 1280 x 720 screen.
class Picture {
 public:
  explicit Picture(const std::vector<uint8_t>& psd) {
    const int32_t n = GetPsdLayerNum(psd.data(), psd.size());
    for (int32_t i = 0; i < n; ++i) layers_.push_back(ReadPsdLayer(psd.data(), psd.size(), i));
  }
  size_t size() const { return layers_.size(); }
  const PsdLayer* Layer(size_t i) const { return layers_[i].get(); }
  const PsdLayer* Layer(const std::string& name) const {
    for (const auto& l : layers_)
      if (l && name == l->name) return l.get();
    return nullptr;
  }
  // The pixel at screen (x, y) of a layer; 0 outside it.
  static uint32_t At(const PsdLayer& l, int32_t x, int32_t y) {
    x -= l.left, y -= l.top;
    if (x < 0 || y < 0 || x >= l.width || y >= l.height) return 0;
    return l.pixels[size_t(y) * size_t(l.width) + size_t(x)];
  }
  // Pixels of the screen rectangle for which pred holds, over every layer.
  template <typename F>
  int Count(int32_t x, int32_t y, int32_t w, int32_t h, F pred) const {
    int n = 0;
    for (const auto& l : layers_)
      for (int32_t j = y; j < y + h; ++j)
        for (int32_t i = x; i < x + w; ++i) n += pred(At(*l, i, j));
    return n;
  }

 private:
  std::vector<std::unique_ptr<PsdLayer>> layers_;
};

bool Opaque(uint32_t p) { return (p >> 24) != 0; }
bool Cream(uint32_t p) { return p == tools::kDemoCream; }

// Relative luminance of an ARGB colour, and the contrast of two.
double Luminance(uint32_t c) {
  auto lin = [](uint32_t v) {
    const double s = double(v & 0xFF) / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c >> 16) + 0.7152 * lin(c >> 8) + 0.0722 * lin(c);
}
double Contrast(uint32_t a, uint32_t b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The demo's files by name, built once.
const std::vector<uint8_t>& DemoFile(const std::string& name) {
  static std::map<std::string, std::vector<uint8_t>> files;
  if (files.empty()) {
    std::vector<tools::ArcFile> all;
    std::string error;
    EXPECT_TRUE(tools::MakeDemoFiles(&all, &error)) << error;
    for (auto& f : all) files[f.name] = std::move(f.data);
  }
  return files[std::string(tools::kDemoTextureDir) + name];
}

// Columns of the row band holding pixels for which pred holds, from x0 to
// x1: the first and the last, or -1, -1.
template <typename F>
std::pair<int32_t, int32_t> InkColumns(const Picture& p, int32_t x0, int32_t x1, int32_t y, int32_t h, F pred) {
  int32_t first = -1, last = -1;
  for (int32_t x = x0; x < x1; ++x)
    if (p.Count(x, y, 1, h, pred) > 0) {
      if (first < 0) first = x;
      last = x;
    }
  return {first, last};
}

// Each title word starts just right of where its cursor shows and ends as
// far from the next cursor as the others do (within 10 pixels, and never
// nearer than 30); under the words two key lines run across the picture.
TEST(DemoScreens, TitleWordsEvenlyBesideTheirCursors) {
  const Picture title(DemoFile("title.psd"));
  ASSERT_EQ(title.size(), 1u);
  const int32_t y = int32_t(kTitleCursorY) + tools::kArrowDrop;
  std::vector<int32_t> gaps;
  for (int i = 0; i < kTitleItems; ++i) {
    SCOPED_TRACE(i);
    const int32_t cursor = int32_t(kTitleCursorX[i]);
    const int32_t next = i + 1 < kTitleItems ? int32_t(kTitleCursorX[i + 1]) : 1280;
    // The cursor's own 30 x 30 stays clear of words.
    EXPECT_EQ(title.Count(cursor, y, 30, 30, Cream), 0);
    const auto [first, last] = InkColumns(title, cursor + 30, next, y, 30, Cream);
    ASSERT_GE(first, 0);
    EXPECT_GE(first - (cursor + 30), 2);
    EXPECT_LE(first - (cursor + 30), 12);
    if (i + 1 < kTitleItems) gaps.push_back(next - last);
  }
  for (int32_t g : gaps) {
    EXPECT_GE(g, 30);
    EXPECT_LE(g - *std::min_element(gaps.begin(), gaps.end()), 10) << g;
  }
  for (int line = 0; line < 2; ++line) {
    const auto [first, last] = InkColumns(title, 0, 1280, tools::kTitleKeysY + 24 * line, 20,
                                          [](uint32_t p) { return Opaque(p) && Luminance(p) > 0.3; });
    EXPECT_GT(last - first, 500) << "key line " << line;
  }
}

// The game writes "NowLoading..." (13 cells of 20 pixels) and the frame
// rate at (8, 8): no picture drawn over play puts anything there, so the
// loading text fading over a stage's first frames lands on the sky.
TEST(DemoScreens, TopLeftCornerLeftToTheGamesTexts) {
  for (const char* name : {"hud.psd", "final_score.psd", "card1.psd", "card2.psd", "card3.psd"}) {
    SCOPED_TRACE(name);
    const Picture p(DemoFile(name));
    ASSERT_GT(p.size(), 0u);
    EXPECT_EQ(p.Count(0, 0, 8 + 13 * 20 + 8, 8 + 20 + 8, Opaque), 0);
  }
}

// The number font's one has a flag and a foot, so it does not read as a
// capital I: it is not its own mirror image, and beside its stem there is
// ink near the top but none at mid-height.
TEST(DemoScreens, NumberFontsOneIsNotAnI) {
  for (int32_t h : {tools::kHudDigitH, tools::kFinalDigitH}) {
    SCOPED_TRACE(h);
    const tools::Canvas one = tools::HudDigit(1, h);
    auto ink = [&](int32_t x, int32_t y) { return (one.px[size_t(y) * size_t(one.w) + size_t(x)] >> 24) != 0; };
    int asymmetric = 0, flag = 0, middle = 0;
    for (int32_t y = 0; y < one.h; ++y)
      for (int32_t x = 0; x < one.w; ++x) {
        asymmetric += ink(x, y) != ink(one.w - 1 - x, y);
        if (x < one.w / 2 - 1 && y < one.h / 3) flag += ink(x, y);
        if (x < one.w / 2 - 1 && y > one.h / 3 && y < one.h * 2 / 3) middle += ink(x, y);
      }
    EXPECT_GT(asymmetric, 4);
    EXPECT_GT(flag, 2);
    EXPECT_EQ(middle, 0);
  }
}

// Each stage's help card: under the stage's title caption, above the
// panel along the bottom, inside the picture, and see-through so that what
// flies behind it still shows; its words are bright on its plate.
TEST(DemoScreens, HelpCardsBetweenTheTitleAndThePanel) {
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    const Picture card(DemoFile("card" + std::to_string(n) + ".psd"));
    const Picture caption(DemoFile("caption" + std::to_string(n) + ".psd"));
    const PsdLayer* c = card.Layer("card");
    const PsdLayer* t = caption.Layer("title");
    ASSERT_TRUE(c && t);
    EXPECT_GE(c->top, t->top + t->height + 40);
    EXPECT_LE(c->top + c->height, tools::kHudBarY - 8);
    EXPECT_GE(c->left, 16);
    EXPECT_LE(c->left + c->width, 1280 - 16);
    const uint32_t plate = Picture::At(*c, c->left + c->width / 2, c->top + 8);
    EXPECT_LT(plate >> 24, 0xE0u);
    EXPECT_GT(card.Count(c->left, c->top, c->width, c->height, Cream), 400);
  }
}

// The ranking's prompt, which the game blinks in pure red: every cell it is
// written in stands on a ground that red reads on (contrast 4.5 or more).
TEST(DemoScreens, RankingPromptOnAGroundForRed) {
  const Picture ranking(DemoFile("ranking.psd"));
  const PsdLayer* l = ranking.Layer("ranking");
  ASSERT_TRUE(l);
  // "     PUSH ANY BUTTON" at (96, 644): its fifteen letters' cells.
  for (int32_t y = 644; y < 664; ++y)
    for (int32_t x = 96 + 5 * 20; x < 96 + 20 * 20; ++x)
      ASSERT_GE(Contrast(0xFFFF0000, Picture::At(*l, x, y)), 4.5) << x << "," << y;
}

// The key words the menus' screens carry (the game checks elsewhere that
// each key they name acts there) are written where the game's layout puts
// them: every pixel of their glyphs, drawn alone, is there in the picture.
// The ranking's follow the game's red prompt on its plate, clear of its
// cells.
TEST(DemoScreens, KeyWordsWhereTheScreensShowThem) {
  struct Words {
    const char* file;
    std::string text;
    float x;  // < 0: centred
    int32_t y;
    float scale;
    uint32_t colour;
  };
  std::vector<Words> cases = {
      {"title.psd", tools::kTitleMenuKeys, -1, tools::kTitleKeysY, 0.9f, tools::kDemoCream},
      {"ranking.psd", tools::kRankingKeys, tools::kRankingKeysX, tools::kRankingKeysY, 1.0f, tools::kDemoCream},
      // The keys of play, under the title's and on stage 1's loading
      // picture (its first hint line, 552): C by the same name on both.
      {"title.psd", "in play:  ARROWS move   Z shot   X weapon   C next weapon   SPACE pause", -1, tools::kTitleKeysY + 24,
       0.9f, 0xFFB0A890},
      {"loading1.psd", "ARROWS move   Z shot   X weapon   C next weapon", -1, 552, 1.0f, tools::kDemoCream},
  };
  int32_t y = tools::kOptionsHintY;
  for (const char* h : tools::kOptionsHints) {
    constexpr uint32_t kDim = 0xFF9A8E74;  // what a key does, under it
    cases.push_back({"options.psd", h, tools::kOptionsHintX, y, 1.0f, h[0] == ' ' ? kDim : tools::kDemoCream});
    y += tools::kOptionsHintStep;
  }
  for (const Words& w : cases) {
    SCOPED_TRACE(std::string(w.file) + ": " + w.text);
    const Picture p(DemoFile(w.file));
    ASSERT_GT(p.size(), 0u);
    tools::Canvas alone(1280, 720);
    if (w.x < 0)
      alone.TextCentred(w.y, w.text, w.scale, w.colour);
    else
      alone.Text(w.x, w.y, w.text, w.scale, w.colour);
    int ink = 0, missing = 0, left = 1280;
    for (int32_t j = 0; j < 720; ++j)
      for (int32_t i = 0; i < 1280; ++i) {
        if (alone.px[size_t(j) * 1280 + size_t(i)] != w.colour) continue;
        ++ink;
        left = std::min(left, i);
        missing += p.Count(i, j, 1, 1, [&](uint32_t c) { return c == w.colour; }) == 0;
      }
    EXPECT_GT(ink, 20 * int(w.text.size() / 4 + 1));
    EXPECT_EQ(missing, 0);
    if (std::string(w.file) == "ranking.psd") {
      EXPECT_GE(left, 96 + 20 * 20);
      // Black under the words as under the prompt.
      EXPECT_GE(Contrast(w.colour, Picture::At(*p.Layer("ranking"), left - 2, w.y + 10)), 7.0);
    }
  }
}

// The name-entry cursor frames a cell with a light rim at least 4 pixels
// deep in all, which stands out (contrast 3 or more) from the picture under
// it on every cell of the grid.
TEST(DemoScreens, NameEntryCursorStandsOutOnEveryCell) {
  const Picture cursors(DemoFile("cursor.psd"));
  const Picture entry(DemoFile("name_entry.psd"));
  const PsdLayer* g = cursors.Layer("cursor4");
  const PsdLayer* e = entry.Layer("name_entry");
  ASSERT_TRUE(g && e);
  ASSERT_EQ(g->width, 32);
  for (int32_t d = 0; d < 4; ++d) EXPECT_TRUE(Opaque(Picture::At(*g, g->left + 16, g->top + d))) << d;
  for (int32_t row = 0; row <= 10; ++row)
    for (int32_t col = row == 10 ? 14 : 0; col < 16; ++col) {
      const int32_t x = int32_t(std::lround(tools::NameEntryCellX(col)));
      const int32_t y = int32_t(std::lround(tools::NameEntryCellY(row)));
      const uint32_t under = Picture::At(*e, x + 16, y);
      EXPECT_GE(Contrast(Picture::At(*g, g->left + 16, g->top), under), 3.0) << col << "," << row;
    }
}

// The pause and continue menus darken the captured frame under them but
// not the score's plate: the score the game stands at (on the continue
// screen, the score it ends with) reads as it did in play.
TEST(DemoScreens, MenusLeaveTheScoreUnveiled) {
  for (const char* name : {"pause.psd", "continue.psd"}) {
    SCOPED_TRACE(name);
    const Picture menu(DemoFile(name));
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu.Count(tools::kHudScorePlateX, tools::kHudScorePlateY, tools::kHudScorePlateW,
                         tools::kHudScorePlateH, Opaque),
              0);
    for (const auto& [x, y] : {std::pair{tools::kHudScorePlateX - 20, 20}, {640, tools::kHudScorePlateY + 60}})
      EXPECT_GE(menu.Count(x, y, 1, 1, [](uint32_t p) { return (p >> 24) >= 0x80; }), 1) << x << "," << y;
  }
}

// The ending's words and the final score's plate stand apart, both above
// the ship's way home across the middle of the picture.
TEST(DemoScreens, EndingWordsAboveTheFinalScore) {
  const Picture plate(DemoFile("final_score.psd"));
  const PsdLayer* p = plate.Layer("final_plate");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->top, tools::kFinalPlateY);
  EXPECT_LE(tools::kFinalPlateY + tools::kFinalPlateH, 380);
  for (const char* name : {"ending.psd", "ending_alt.psd"}) {
    SCOPED_TRACE(name);
    const Picture words(DemoFile(name));
    ASSERT_EQ(words.size(), 1u);
    int32_t bottom = -1;
    for (int32_t y = 0; y < 720; ++y)
      if (words.Count(0, y, 1280, 1, Cream) > 0) bottom = y;
    ASSERT_GE(bottom, 0);
    EXPECT_LE(bottom + 16, p->top);
    // Nothing of the words' picture under the plate.
    EXPECT_EQ(words.Count(p->left, p->top, p->width, p->height, Opaque), 0);
  }
}

// The screens as a window shows them at 1280 x 720: each picture's layers
// placed by (dx, dy) over a dusk sky, blended by their alpha.
struct Placed {
  const Picture* picture;
  int32_t dx = 0, dy = 0;
  const char* layer = nullptr;  // one layer, or every layer
  uint8_t alpha = 255;          // the sprite's colour modulates its alpha
};
bwtest::WindowShot Screen(const std::vector<Placed>& parts) {
  constexpr uint32_t kSky = 0xFF6A4166;
  std::vector<uint32_t> screen(1280 * 720, kSky);
  for (const Placed& part : parts)
    for (size_t i = 0; i < part.picture->size(); ++i) {
      const PsdLayer* l = part.picture->Layer(i);
      if (!l || (part.layer && std::string(l->name) != part.layer)) continue;
      const int32_t x0 = std::max(0, l->left + part.dx), y0 = std::max(0, l->top + part.dy);
      const int32_t x1 = std::min(1280, l->left + part.dx + l->width), y1 = std::min(720, l->top + part.dy + l->height);
      for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
          const uint32_t p = Picture::At(*l, x - part.dx, y - part.dy);
          uint32_t& c = screen[size_t(y) * 1280 + size_t(x)];
          c = tools::MixArgb(c, p | 0xFF000000, float(p >> 24) / 255.0f * float(part.alpha) / 255.0f);
        }
    }
  bwtest::WindowShot s;
  s.w = 1280, s.h = 720;
  s.rgb.resize(size_t(s.w) * size_t(s.h) * 3);
  for (size_t k = 0; k < screen.size(); ++k) {
    s.rgb[k * 3] = char(screen[k] >> 16), s.rgb[k * 3 + 1] = char(screen[k] >> 8), s.rgb[k * 3 + 2] = char(screen[k]);
  }
  return s;
}

// The end-to-end plays press a decide on the screens they recognise (the
// logo, the opening's captions, an ending, the name entry, the game over)
// until they see the title's cursor. A screen's own look holds on it; the
// cursor's look holds on the title alone; and on the title, with its
// cursor or while it fades in before the cursor shows, no look a decide is
// pressed on holds (a press there starts a game). Looks that share other
// screens are harmless: each screen wants its press.
TEST(DemoScreens, EndToEndLooksTellTheTitleApart) {
  const Picture logo(DemoFile("logo.psd")), opening1(DemoFile("opening1.psd")), opening2(DemoFile("opening2.psd"));
  const Picture title(DemoFile("title.psd")), cursors(DemoFile("cursor.psd"));
  const Picture ending(DemoFile("ending.psd")), endingAlt(DemoFile("ending_alt.psd"));
  const Picture plate(DemoFile("final_score.psd"));
  const Picture entry(DemoFile("name_entry.psd")), gameOver(DemoFile("game_over.psd"));
  const Placed arrow{&cursors, int32_t(kTitleCursorX[0]), int32_t(kTitleCursorY), "cursor1"};
  const Placed finalPlate{&plate, 0, 0, "final_plate"};
  const Placed gridCursor{&cursors, int32_t(tools::NameEntryCellX(0)), int32_t(tools::NameEntryCellY(0)), "cursor4"};
  using Look = bool (*)(const bwtest::WindowShot&);
  const std::pair<const char*, Look> looks[] = {
      {"logo", bwtest::DemoLogo},
      {"opening caption", bwtest::DemoOpeningCaption},
      {"title cursor", bwtest::DemoTitleCursor},
      {"ending", bwtest::DemoEnding},
      {"name entry", bwtest::DemoNameEntry},
      {"game over", bwtest::DemoGameOver},
  };
  const struct {
    const char* screen;
    std::vector<Placed> parts;
    const char* look;  // its own look (none on the title before its cursor)
  } cases[] = {
      {"logo", {{&logo}}, "logo"},
      {"opening, first caption", {{&opening1}}, "opening caption"},
      {"opening, second caption", {{&opening2}}, "opening caption"},
      {"title fading in", {{&title}}, nullptr},
      {"title", {{&title}, arrow}, "title cursor"},
      {"ending", {{&ending}, finalPlate}, "ending"},
      {"ending, boss destroyed", {{&endingAlt}, finalPlate}, "ending"},
      {"name entry", {{&entry}, gridCursor}, "name entry"},
      {"game over", {{&gameOver}}, "game over"},
  };
  for (const auto& c : cases) {
    for (const Placed& part : c.parts) ASSERT_GT(part.picture->size(), 0u) << c.screen;
    const bwtest::WindowShot shot = Screen(c.parts);
    const bool onTitle = !c.look || std::string(c.look) == "title cursor";
    for (const auto& [name, look] : looks) {
      const bool own = c.look && std::string(c.look) == name;
      if (own || onTitle || std::string(name) == "title cursor") {
        EXPECT_EQ(look(shot), own) << c.screen << (own ? " does not look like " : " looks like ") << name;
      }
    }
  }
}

// The bench that measures the demo's sound steers by where the cursors
// stand on the title and the options menu, and by the HUD and the boss's
// gauge: each look finds its cursor at every place the game draws it, with
// the options' other cursors drawn as the game draws them (the value
// cursors of rows not being edited dimmed), and holds on its own screen only.
TEST(DemoScreens, EndToEndLooksFindTheCursorsTheHudAndTheGauge) {
  using namespace options;
  const Picture title(DemoFile("title.psd")), optionsMenu(DemoFile("options.psd")), cursors(DemoFile("cursor.psd"));
  const Picture hud(DemoFile("hud.psd")), gauge(DemoFile("boss_gauge.psd"));
  auto at = [&](float x, float y, const char* layer, uint8_t alpha = 255) {
    return Placed{&cursors, int32_t(x), int32_t(y), layer, alpha};
  };
  constexpr uint8_t kDim = uint8_t(kDimmed >> 24);
  // The options menu with its row cursor on row, the practice stage's
  // diamond on stage, and the value cursors lit on the row being edited.
  auto menu = [&](int32_t row, int32_t stage) {
    const bool practice = row == kRowPractice;
    return std::vector<Placed>{{&optionsMenu},
                               at(kRowX, kRowY[row], "cursor1"),
                               at(kDifficultyX[1], kDifficultyY, "cursor2", kDim),
                               at(kVolumeLineX, kVolumeLineY[0], "cursor2", kDim),
                               at(kKnobX[18], kVolumeLineY[0], "cursor3"),
                               at(kKnobX[20], kVolumeLineY[1], "cursor3"),
                               at(kKnobX[20], kVolumeLineY[2], "cursor3"),
                               at(kPadLineX, kPadLineY0, "cursor2", kDim),
                               at(kPracticeX[stage], kPracticeY, "cursor2", practice ? 255 : kDim)};
  };
  struct Case {
    std::string screen;
    std::vector<Placed> parts;
    int titleItem = -1, optionRow = -1, practiceStage = -1;  // -1: none shows
    bool hud = false, gauge = false;
  };
  std::vector<Case> cases = {{"title fading in", {{&title}}}};
  for (int i = 0; i < kTitleItems; ++i)
    cases.push_back({"title, item " + std::to_string(i), {{&title}, at(kTitleCursorX[i], kTitleCursorY, "cursor1")}, i});
  for (int r = 0; r < kRows; ++r)
    if (r != kRowPractice) cases.push_back({"options, row " + std::to_string(r), menu(r, 0), -1, r});
  for (int st = 0; st < kPracticeStages; ++st)
    cases.push_back({"options, practice stage " + std::to_string(st), menu(kRowPractice, st), -1, kRowPractice, st});
  const Placed plates{&hud, 0, 0, "shield_frame"};
  cases.push_back({"stage", {plates}, -1, -1, -1, true});
  cases.push_back(
      {"boss", {plates, {&gauge, 0, 0, "boss_frame"}, {&gauge, 0, 0, "boss_gauge1"}}, -1, -1, -1, true, true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    for (const Placed& part : c.parts) ASSERT_GT(part.picture->size(), 0u);
    const bwtest::WindowShot shot = Screen(c.parts);
    EXPECT_EQ(bwtest::DemoTitleItem(shot), c.titleItem);
    EXPECT_EQ(bwtest::DemoOptionRow(shot), c.optionRow);
    if (c.optionRow == kRowPractice || c.optionRow < 0) {
      EXPECT_EQ(bwtest::DemoPracticeStage(shot), c.practiceStage);
    }
    EXPECT_EQ(bwtest::DemoHud(shot), c.hud);
    EXPECT_EQ(bwtest::DemoBossGauge(shot), c.gauge);
  }
}

}  // namespace
