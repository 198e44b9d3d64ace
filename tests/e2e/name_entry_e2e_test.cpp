// The real game under a private Xvfb, played to its end: six stages that
// clear by themselves, the ending, a name typed on the grid with the arrow
// keys, score.dat holding it afterwards (in a documents folder the game
// made again: the old one went while it ran), and a second run whose
// ranking shows it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

#include "game/save_data.h"
#include "platform/files.h"
#include "tests/support/ending_stage.h"
#include "tests/support/game_window.h"
#include "tests/support/proc.h"
#include "tools/lib/system_images.h"

namespace {

const char* const kGame = BW_BINARY_DIR "/BrassWren";
constexpr int kWaitMs = bwtest::kHangMs;  // bounds every wait; only a hang reaches it
constexpr int kScreenW = 1280, kScreenH = 720;  // the window fills it: small screenshots


// The X screen as RGB bytes; pixels are read relative to the game window.
struct Shot {
  std::string rgb;
  int x0 = 0, y0 = 0;
  bool ok() const { return rgb.size() == size_t(kScreenW) * kScreenH * 3; }
  uint32_t Rgb(int x, int y) const {
    size_t i = (size_t(y0 + y) * kScreenW + size_t(x0 + x)) * 3;
    return uint32_t(uint8_t(rgb[i])) << 16 | uint32_t(uint8_t(rgb[i + 1])) << 8 | uint8_t(rgb[i + 2]);
  }
  bool Near(int x, int y, uint32_t want) const {
    uint32_t got = Rgb(x, y);
    for (int s = 0; s < 24; s += 8)
      if (std::abs(int((got >> s) & 0xFF) - int((want >> s) & 0xFF)) > 12) return false;
    return true;
  }
};

// Rows 0-4 score 5000 down to 1000, rows 5-9 score 0: a game's score of 0
// ranks at row 5 and pushes the others down.
ScoreData LowTable() {
  ScoreData d;
  InitScoreData(&d);
  for (int i = 0; i < kScoreRows; ++i) {
    d.Name[i] = "ROW" + std::to_string(i);
    d.Score[i] = i < 5 ? 1000 * (5 - i) : 0;
    d.Stage[i] = 3;
  }
  return d;
}

class NameEntryE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bwtest::WriteEndingFolder(game_.path(), 300, 2500, true));
    ASSERT_TRUE(plat::MakeDirectory(home_.path() + "/Documents"));  // where saves go
    ASSERT_TRUE(bwtest::InHome(home_.path(), [] { return SaveScoreData(LowTable()); }));
    ASSERT_TRUE(x_.Start(kScreenW, kScreenH));
    ASSERT_TRUE(tools::RenderFontSheet(font_));
  }

  bool StartGame() {
    log_ = game_.path() + "/game.log";
    return proc_.Start({kGame},
                       {"DISPLAY=" + x_.display(), "HOME=" + home_.path(),
                        "XDG_CONFIG_HOME=" + home_.path() + "/.config", "SDL_AUDIODRIVER=dummy"},
                       game_.path(), log_);
  }
  std::string X(const std::string& command) { return bwtest::RunCapture(x_.display(), command); }
  // The game window, focused (there is no window manager to do it).
  bool FindWindow() {
    bwtest::GameWindow w(&x_, &proc_, game_.path(), kScreenW, kScreenH);
    if (!w.Find(kWaitMs)) return false;
    x0_ = w.x0();
    y0_ = w.y0();
    return true;
  }
  Shot Take() {
    Shot s;
    std::string file = game_.path() + "/shot.rgb";
    X("import -window root -depth 8 rgb:" + file);
    s.rgb = bwtest::ReadWholeFile(file);
    s.x0 = x0_;
    s.y0 = y0_;
    return s;
  }
  bool WaitFor(const std::function<bool(const Shot&)>& pred, Shot* last, int ms = kWaitMs) {
    long long deadline = bwtest::NowMs() + ms;
    while (bwtest::NowMs() < deadline && proc_.Running()) {
      *last = Take();
      if (last->ok() && pred(*last)) return true;
      bwtest::SleepMs(200);
    }
    return false;
  }
  // One press in one xdotool run: down for 200 ms, less than the 300 ms
  // after which a held key repeats (a press a slow machine drops is pressed
  // again by Step), then up long enough to count as released.
  void Key(const std::string& key, int times = 1) {
    for (int i = 0; i < times; ++i)
      X("xdotool keydown " + key + " sleep 0.2 keyup " + key + " sleep 0.1");  // one process: a steady hold
  }
  // Presses key until the screen shows what it should: pressed again only
  // while the screen still shows what it showed before (the press was lost
  // on a loaded machine), never when it shows something else.
  bool Step(const std::string& key, const std::function<bool(const Shot&)>& shows,
            const std::function<bool(const Shot&)>& before) {
    Shot s;
    Key(key);
    long long pressed = bwtest::NowMs(), deadline = pressed + kWaitMs;
    while (bwtest::NowMs() < deadline && proc_.Running()) {
      s = Take();
      if (s.ok() && shows(s)) return true;
      if (s.ok() && before(s) && bwtest::NowMs() - pressed > 4000) {
        Key(key);
        pressed = bwtest::NowMs();
      }
      bwtest::SleepMs(100);
    }
    return false;
  }
  // Esc on the title: the exit status, -1 when the game would not end.
  int Quit() {
    for (int attempt = 0; attempt < 3; ++attempt) {
      Key("Escape");
      int rc = proc_.Wait(8000);
      if (rc != -1) return rc;
    }
    return proc_.Wait(kWaitMs);
  }
  // The grid cursor's frame (its top edge) on a cell; after a move it shows
  // at once and blinks every 500 ms.
  static bool GridCursorAt(const Shot& s, int col, int row) {
    return s.Near(int(693.0f + 31.7f * float(col)) + 12, int(155.0f + 31.7f * float(row)) + 1, 0xE0B040);
  }
  // The grid cell the cursor frames, or -1, -1 when it is not seen (it
  // blinks every 500 ms) within ms.
  std::pair<int, int> FindGridCursor(int ms = kWaitMs) {
    long long deadline = bwtest::NowMs() + ms;
    do {
      Shot t = Take();
      for (int r = 0; r <= 10; ++r)
        for (int c = r == 10 ? 14 : 0; c < 16; ++c)
          if (t.ok() && GridCursorAt(t, c, r)) return {c, r};
      bwtest::SleepMs(50);
    } while (bwtest::NowMs() < deadline && proc_.Running());
    return {-1, -1};
  }
  std::string CursorWhere() {
    X("import -window root " BW_BINARY_DIR "/name_entry_e2e_fail.png");
    std::pair<int, int> at = FindGridCursor();
    return "cursor at " + std::to_string(at.first) + "," + std::to_string(at.second);
  }
  // Arrow presses until the grid cursor stands on the cell: the column
  // first (on the shorter way round), then the row.
  bool SteerTo(int col, int row) {
    for (int presses = 0; presses < 60; ++presses) {
      std::pair<int, int> at = FindGridCursor();
      if (at.first < 0) return false;
      if (at == std::make_pair(col, row)) return true;
      std::string key;
      if (at.first != col && at.second != 10) {
        key = (col - at.first + 16) % 16 <= 8 ? "Right" : "Left";
      } else if (at.first != col) {
        key = "Left";  // on row 10 Left and Right alternate the two cells
      } else {
        const int rows = (col == 14 || col == 15) ? 11 : 10;
        key = (row - at.second + rows) % rows <= rows / 2 ? "Down" : "Up";
      }
      Key(key);
      // Wait until it shows the move (or, after four seconds, take the press as lost).
      long long deadline = bwtest::NowMs() + 4000;
      while (bwtest::NowMs() < deadline && FindGridCursor(1500) == at) bwtest::SleepMs(50);
    }
    return false;
  }
  // The title's menu cursor (a brass square) on item `item`.
  static bool CursorOn(const Shot& s, int item) {
    const int xs[] = {217, 478, 662, 940};
    return s.Near(xs[item] + 15, 592 + 15, 0xD8A846);
  }
  // Logo and opening skipped with decide keys until the title's menu shows.
  bool ReachTitle() {
    Shot s;
    return WaitFor(
        [&](const Shot& t) {
          if (CursorOn(t, 0)) return true;
          Key("z");
          bwtest::SleepMs(500);
          return false;
        },
        &s);
  }
  // Whether the debug font shows text with its first cell at (x, y): the
  // glyphs of the sheet, their blue channel fg over a ground of bg. A pixel
  // is lit when it is nearer fg, as a glyph pixel is when it is more than
  // half covered; a pixel per character may round the other way.
  bool Shows(const Shot& s, int x, int y, const std::string& text, int fg = 255, int bg = 0) const {
    return TextMismatch(s, x, y, text, fg, bg) <= int(text.size());
  }
  int TextMismatch(const Shot& s, int x, int y, const std::string& text, int fg, int bg) const {
    int bad = 0;
    for (size_t k = 0; k < text.size(); ++k) {
      const int cell = uint8_t(text[k]) - 32;
      const int cx = (cell % tools::kFontCols) * tools::kFontCell, cy = (cell / tools::kFontCols) * tools::kFontCell;
      for (int j = 0; j < tools::kFontCell; ++j)
        for (int i = 0; i < tools::kFontCell; ++i) {
          const bool ink = (font_[size_t(cy + j) * tools::kFontCols * tools::kFontCell + size_t(cx + i)] >> 24) > 128;
          const bool lit = int(s.Rgb(x + int(k) * 20 + i, y + j) & 0xFF) * 2 > fg + bg;
          if (ink != lit) ++bad;
        }
    }
    return bad;
  }

  bwtest::TempFolder game_, home_;
  bwtest::XServer x_;
  bwtest::Process proc_;
  std::string log_;
  int x0_ = 0, y0_ = 0;
  std::vector<uint32_t> font_;
};

TEST_F(NameEntryE2e, NewHighScoreIsEnteredSavedAndRanked) {
  ASSERT_TRUE(StartGame());
  ASSERT_TRUE(FindWindow()) << bwtest::ReadWholeFile(log_);
  ASSERT_TRUE(ReachTitle()) << bwtest::ReadWholeFile(log_);
  // The table is read; the documents folder goes, as on a fresh account.
  ASSERT_EQ(system(("rm -rf '" + home_.path() + "/Documents'").c_str()), 0);
  // START: the cursor blinks, the title goes.
  ASSERT_TRUE(Step(
      "z", [](const Shot& t) { return !CursorOn(t, 0); }, [](const Shot& t) { return CursorOn(t, 0); }));

  // Six stages and the ending go by themselves; then the name-entry screen
  // with its grid.
  Shot s;
  auto nameEntry = [](const Shot& t) { return t.Near(40, 40, 0x101828) && t.Near(693 + 8, 155 + 8, 0x283850); };
  ASSERT_TRUE(WaitFor(nameEntry, &s)) << bwtest::ReadWholeFile(log_);
  // Once the crossfade is over, the new row (row 6) shows eight spaces in
  // the highlight colour (0xFF00FFC6) over the picture (0x101828).
  EXPECT_TRUE(WaitFor([&](const Shot& t) { return Shows(t, 96, 176 + 48 * 5, " 6          00000000 ST E", 0xC6, 0x28); }, &s))
      << TextMismatch(s, 96, 176 + 48 * 5, " 6          00000000 ST E", 0xC6, 0x28);
  EXPECT_FALSE(Shows(s, 96, 176 + 48 * 5, " 6 -------- 00000000 ST E", 0xC6, 0x28));

  // "BW": B is column 2 of row 2, W column 7 of row 3; then the end cell,
  // column 15 of row 10. The cursor is steered by what the screen shows
  // (a loaded machine may drop a press, or stretch one into a repeat).
  auto rowText = [](const std::string& name) {
    return " 6 " + name + std::string(8 - name.size(), ' ') + " 00000000 ST E";
  };
  std::string typed;
  for (const auto& cell : {std::make_pair(2, 2), std::make_pair(7, 3)}) {
    ASSERT_TRUE(SteerTo(cell.first, cell.second)) << CursorWhere();
    const std::string before = rowText(typed);
    typed += char((cell.second + 2) * 16 + cell.first);
    const std::string after = rowText(typed);
    ASSERT_TRUE(Step(
        "z", [&](const Shot& t) { return Shows(t, 96, 176 + 48 * 5, after, 0xC6, 0x28); },
        [&](const Shot& t) { return Shows(t, 96, 176 + 48 * 5, before, 0xC6, 0x28); }))
        << typed;
  }
  ASSERT_TRUE(SteerTo(15, 10)) << CursorWhere();
  X("import -window root " BW_BINARY_DIR "/name_entry_e2e.png");  // to look at

  // On through the game-over screen to the title.
  auto gameOver = [](const Shot& t) { return t.Near(40, 40, 0x401010); };
  ASSERT_TRUE(Step(
      "z", [&](const Shot& t) { return gameOver(t) || CursorOn(t, 0); },
      [&](const Shot& t) { return GridCursorAt(t, 15, 10); }))
      << bwtest::ReadWholeFile(log_);
  s = Take();
  if (gameOver(s)) Key("z");  // it would also leave by itself after ten seconds
  ASSERT_TRUE(WaitFor([](const Shot& t) { return CursorOn(t, 0); }, &s)) << bwtest::ReadWholeFile(log_);

  ScoreData d;
  ASSERT_TRUE(bwtest::InHome(home_.path(), [&] { return LoadScoreData(&d); }));
  EXPECT_EQ(d.Name[5], "BW      ");
  EXPECT_EQ(d.Score[5], 0);
  EXPECT_EQ(d.Stage[5], 7);
  EXPECT_EQ(d.Name[4], "ROW4");
  EXPECT_EQ(d.Name[6], "ROW5");
  EXPECT_EQ(d.Name[9], "ROW8");
  ASSERT_EQ(Quit(), 0) << bwtest::ReadWholeFile(log_);

  // A second run reads it back: the ranking's sixth row.
  ASSERT_TRUE(StartGame());
  ASSERT_TRUE(FindWindow()) << bwtest::ReadWholeFile(log_);
  ASSERT_TRUE(ReachTitle()) << bwtest::ReadWholeFile(log_);
  for (int item : {1, 2})
    ASSERT_TRUE(Step(
        "Right", [&](const Shot& t) { return CursorOn(t, item); }, [&](const Shot& t) { return CursorOn(t, item - 1); }));
  auto ranking = [&](const Shot& t) { return Shows(t, 96, 164, " 1 ROW0 00005000 ST 3"); };
  ASSERT_TRUE(Step("z", ranking, [](const Shot& t) { return CursorOn(t, 2); })) << bwtest::ReadWholeFile(log_);
  // Once faded in, the new name in its row.
  EXPECT_TRUE(WaitFor([&](const Shot& t) { return Shows(t, 96, 164 + 48 * 5, " 6 BW       00000000 ST E"); }, &s))
      << TextMismatch(s, 96, 164 + 48 * 5, " 6 BW       00000000 ST E", 255, 0);
  EXPECT_TRUE(Shows(s, 96, 164 + 48 * 6, " 7 ROW5 00000000 ST 3"));
  ASSERT_TRUE(Step("z", [](const Shot& t) { return CursorOn(t, 2); }, ranking));
  EXPECT_EQ(Quit(), 0) << bwtest::ReadWholeFile(log_);
}

}  // namespace
