// The end of a game on the fake backends: the ending after the last stage,
// the name entry and its saved row, and the captured frame as the pause,
// continue, name-entry and game-over screens draw it at every picture size.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "framework/device_holder.h"
#include "game/game_main.h"
#include "game/game_texts.h"
#include "game/play_record.h"
#include "game/save_data.h"
#include "graphics/font_debug.h"
#include "graphics/sprite_mgr.h"
#include "platform/files.h"
#include "platform/gpu.h"
#include "platform/gpu_sprite.h"
#include "platform/gpu_texture.h"
#include "platform/text.h"
#include "platform/msgbox.h"
#include "tests/game/game_folder.h"
#include "tests/support/ending_stage.h"
#include "tools/lib/demo_hud.h"
#include "tools/lib/demo_screens_ending.h"
#include "tools/lib/system_images.h"
#include "graphics/psd.h"

namespace {

using flowtest::GameFolder;
using Ids = bwtest::EndingStageIds;

constexpr int32_t kStageMs = 300;
constexpr int32_t kEndingMs = 2500;  // past the ending's fade-in

class DebugLines final : public plat::DebugSink {
 public:
  void Write(std::string_view line) override {
    std::lock_guard<std::mutex> lock(mu_);
    lines_.emplace_back(line);
  }
  std::vector<std::string> Matching(const std::string& what) {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<std::string> out;
    for (const std::string& l : lines_)
      if (l.find(what) != std::string::npos) out.push_back(l);
    return out;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> lines_;
};

// A table of low scores, so that a game's small score reaches it: row i
// scores 1000 x (9 - i), named "ROW<i>", with its own extra value.
ScoreData LowTable() {
  ScoreData d;
  InitScoreData(&d);
  for (int i = 0; i < kScoreRows; ++i) {
    d.Name[i] = "ROW" + std::to_string(i);
    d.Score[i] = 1000 * (9 - i);
    d.Stage[i] = 2;
    d.Extra[i] = 100 + i;
  }
  return d;
}

class EndingFlow : public GameFolder {
 protected:
  void SetUp() override {
    GameFolder::SetUp();
    ASSERT_TRUE(bwtest::WriteEndingFolder(root_, kStageMs, kEndingMs, false));
    ASSERT_TRUE(SaveScoreData(LowTable()));
  }
  // Through the logo and the opening (which waits for a decide) to the title menu.
  bool ReachTitle() {
    if (!RunUntil(5)) return false;
    for (int i = 0; i < 10; ++i) Frame();
    if (game_->State != 5) return false;
    Press('Z');
    return RunUntil(10);
  }
  // A frame with the key down, then one with it up, so the next press is new.
  void Tap(int vk) {
    Press(vk);
    game_->RunFrame();
  }
  // From the title into a game, then a game over with score, "end" on the
  // continue screen, and on into the name entry when the score ranks.
  void EndGameWithScore(int32_t score, int32_t until) {
    game_->State = 28;
    ASSERT_TRUE(RunUntil(34));
    rec()->Score = score;
    rec()->GameOver = 1;
    ASSERT_TRUE(RunUntil(46));
    Tap(plat::kVkDown);
    states_.clear();
    Press('Z');
    ASSERT_TRUE(RunUntil(until));
  }
  PlayRecord* rec() { return game_->m_PlayRecord; }
  std::pair<int32_t, int32_t> Cell() const { return {game_->GridColumn, game_->GridRow}; }
  ScoreData Saved() {
    ScoreData d;
    InitScoreData(&d);
    EXPECT_TRUE(LoadScoreData(&d));
    return d;
  }
};

// The last stage's clear leads to the ending scene (the alternative one when
// the boss set the flag); it ends by itself or on a decide, then the name
// entry follows when the score ranks and the game-over screen when not.
TEST_F(EndingFlow, LastStageClearPlaysTheEnding) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(ReachTitle());
  struct Case {
    const char* what;
    uint8_t alt;
    bool decide;
    int32_t score, next;
  };
  const Case cases[] = {{"ends by itself, ranks", 0, false, 4500, 49},
                        {"alternative, decided, ranks", 1, true, 9000, 49},
                        {"below the table", 0, false, -1, 56}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game_->State = 28;
    ASSERT_TRUE(RunUntil(34));
    rec()->Stage = 6;
    rec()->Score = c.score;
    rec()->AltEnding = c.alt;  // as the last stage's boss leaves it
    states_.clear();
    ASSERT_TRUE(RunUntil(41, 3000));
    EXPECT_EQ(rec()->Stage, 7);
    EXPECT_EQ(game_->SceneId, c.alt ? Ids::kAltEndingScene : Ids::kEndingScene);
    EXPECT_EQ(Visited(), (std::vector<int32_t>{34, 37, 38, 39, 40, 41}));
    if (c.decide) {
      game_->RunFrame();
      Press('Z');
      EXPECT_EQ(game_->State, 42);
    } else {
      // The scene runs on: its picture is drawn until its timer ends it.
      bool card = false;
      const int32_t sprite = c.alt ? Ids::kAltEnding : Ids::kEnding;
      for (int i = 0; i < 5; ++i) {
        game_->RunFrame();
        const auto& req = game_->m_SpriteMgr->m_Req;
        for (int32_t k = 0; k < req.Count(); ++k) card = card || req[k].id == sprite;
      }
      EXPECT_TRUE(card);
    }
    states_.clear();
    ASSERT_TRUE(RunUntil(c.next, 3000));
    std::vector<int32_t> v = Visited();
    EXPECT_EQ(v.back(), c.next);
    EXPECT_EQ(v[v.size() - 2], 42);
    EXPECT_EQ(game_->SoundFadeHandle, -1);
    if (c.next == 49) {
      ASSERT_TRUE(RunUntil(52));
      game_->RunFrame();  // the decide keys are read again here
      EXPECT_EQ(rec()->Ranking[game_->NewRank].Stage, 7);  // shown as "E"
      EXPECT_EQ(rec()->Ranking[game_->NewRank].Score, c.score);
    }
    // Every game ends on the game-over screen; a decide leaves it at once.
    game_->State = 56;
    ASSERT_TRUE(RunUntil(59));
    Press('Z');
    EXPECT_EQ(game_->State, 60);
    ASSERT_TRUE(RunUntil(10));
    ASSERT_TRUE(SaveScoreData(LowTable()));  // the next case ranks against the same table
    ASSERT_TRUE(game_->LoadScore());
  }
}

// The grid cursor's moves: the wraps of rows 0 and 9, row 10 reached only
// from columns 14 and 15, and Left/Right alternating there.
TEST_F(EndingFlow, GridCursorMoves) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(ReachTitle());
  EndGameWithScore(4500, 52);
  struct Step {
    int vk;
    int32_t col, row;
  };
  const Step steps[] = {
      {plat::kVkUp, 0, 9},      {plat::kVkDown, 0, 0},    {plat::kVkLeft, 15, 0},  {plat::kVkUp, 15, 10},
      {plat::kVkDown, 15, 0},   {plat::kVkRight, 0, 0},   {plat::kVkLeft, 15, 0},  {plat::kVkLeft, 14, 0},
      {plat::kVkUp, 14, 10},    {plat::kVkLeft, 15, 10},  {plat::kVkLeft, 14, 10}, {plat::kVkRight, 15, 10},
      {plat::kVkRight, 14, 10}, {plat::kVkDown, 14, 0},   {plat::kVkLeft, 13, 0},  {plat::kVkUp, 13, 9},
      {plat::kVkDown, 13, 0},   {plat::kVkRight, 14, 0},  {plat::kVkUp, 14, 10},   {plat::kVkUp, 14, 9},
      {plat::kVkDown, 14, 10},
  };
  EXPECT_EQ(Cell(), std::make_pair(0, 0));
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    Tap(steps[i].vk);
    EXPECT_EQ(Cell(), std::make_pair(steps[i].col, steps[i].row));
    EXPECT_EQ(game_->State, 52);
  }
  // Held, the cursor repeats after 300 ms, then every 80 ms.
  Tap(plat::kVkUp);  // back to row 9 of column 14
  keys_.SetKey(plat::kVkLeft, true);
  game_->RunFrame();
  EXPECT_EQ(game_->GridColumn, 13);
  clock_.ticking = false;
  for (int i = 0; i < 30; ++i) game_->RunFrame();  // the frame waits move the clock
  clock_.ticking = true;
  keys_.SetKey(plat::kVkLeft, false);
  game_->RunFrame();
  EXPECT_LT(game_->GridColumn, 13);
}

// Typing a name: the eighth character sends the caret to the first and the
// cursor to the end cell; delete on the first character clears the last;
// the row saved is the row edited, trailing spaces and all.
TEST_F(EndingFlow, NameEntrySavesTheEditedRow) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(ReachTitle());
  // An equal score goes above the row it equals.
  const int32_t score = 5000;  // row 4's score
  EndGameWithScore(score, 52);
  ASSERT_EQ(game_->NewRank, 4);
  EXPECT_EQ(rec()->Ranking[4].Name, "        ");
  EXPECT_EQ(rec()->Ranking[4].Extra, 104);  // the row it was inserted at keeps its extra
  EXPECT_EQ(rec()->Ranking[5].Name, "ROW4");
  EXPECT_EQ(rec()->Ranking[9].Name, "ROW8");

  Tap(plat::kVkDown);
  Tap(plat::kVkDown);  // row 2: "@ABCDEFGHIJKLMNO"
  for (int i = 0; i < 8; ++i) {
    Tap(plat::kVkRight);
    Tap('Z');
    EXPECT_EQ(game_->NamePos, (i + 1) % 8);
  }
  EXPECT_EQ(rec()->Ranking[4].Name, "ABCDEFGH");
  EXPECT_EQ(Cell(), std::make_pair(15, 10));
  // The caret stands under the first character again.
  bool caret = false;
  const Font_Debug* f = game_->m_FontDebug;
  for (int32_t i = 0; i + 1 < f->m_Cmds.Count(); ++i)
    caret = caret || (f->m_Cmds[i].kind == 'P' && f->m_Cmds[i].penX == 156.0f &&
                      f->m_Cmds[i].penY == 176.0f + 48.0f * 4 + 14.0f && std::string(f->m_Cmds[i + 1].text) == "-");
  EXPECT_TRUE(caret);

  Tap(plat::kVkLeft);  // the delete cell
  Tap('Z');
  EXPECT_EQ(rec()->Ranking[4].Name, "ABCDEFG ");
  EXPECT_EQ(game_->NamePos, 7);
  Tap('Z');
  EXPECT_EQ(rec()->Ranking[4].Name, "ABCDEF  ");
  Tap(plat::kVkUp);  // row 9, column 14: a half-width katakana
  Tap('Z');
  EXPECT_EQ(rec()->Ranking[4].Name, std::string("ABCDEF") + char(GetNameEntryChar(14, 9)) + " ");
  EXPECT_EQ(uint8_t(rec()->Ranking[4].Name[6]), 0xDEu);
  Tap(plat::kVkDown);
  Tap(plat::kVkRight);
  ASSERT_EQ(Cell(), std::make_pair(15, 10));
  states_.clear();
  Tap('Z');
  ASSERT_TRUE(RunUntil(59));
  EXPECT_EQ(Visited(), (std::vector<int32_t>{53, 54, 55, 56, 57, 58, 59}));

  ScoreData d = Saved();
  EXPECT_EQ(d.Name[4], rec()->Ranking[4].Name);
  EXPECT_EQ(d.Score[4], score);
  EXPECT_EQ(d.Stage[4], 1);
  EXPECT_EQ(d.Extra[4], 104);
  EXPECT_EQ(d.Name[5], "ROW4");
  EXPECT_EQ(d.Score[5], 5000);
  EXPECT_EQ(d.Name[9], "ROW8");
}

// Ending the entry at once stores eight spaces, and the ranking shows them
// as spaces, not as the dashes of an empty name.
TEST_F(EndingFlow, EightSpacesStoredAndShownAsSpaces) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(ReachTitle());
  EndGameWithScore(9500, 52);
  ASSERT_EQ(game_->NewRank, 0);
  Tap(plat::kVkLeft);
  Tap(plat::kVkUp);
  ASSERT_EQ(Cell(), std::make_pair(15, 10));
  Tap('Z');
  ASSERT_TRUE(RunUntil(56));
  EXPECT_EQ(Saved().Name[0], "        ");
  game_->m_FontDebug->ClearCmds();
  game_->DrawRanking(-1);
  const Font_Debug* f = game_->m_FontDebug;
  std::vector<std::string> texts;
  for (int32_t i = 0; i < f->m_Cmds.Count(); ++i)
    if (f->m_Cmds[i].kind == 'D') texts.push_back(f->m_Cmds[i].text);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0], " 1          00009500 ST 1");
  EXPECT_EQ(texts[1], " 2 ROW0 00009000 ST 2");
}

// A name in score.dat holding bytes the grid cannot make is shown as it was
// read, its percents doubled for the font; the name entry shows it too.
TEST_F(EndingFlow, NamesFromTheFileShownAsRead) {
  ScoreData d = LowTable();
  d.Name[1] = std::string("\x01\x80\xFF%d", 5) + std::string(300, 'Q');
  ASSERT_TRUE(SaveScoreData(d));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(ReachTitle());
  EXPECT_EQ(rec()->Ranking[1].Name, d.Name[1]);
  game_->m_FontDebug->ClearCmds();
  game_->DrawRanking(-1);
  const Font_Debug* f = game_->m_FontDebug;
  std::vector<std::string> texts;
  for (int32_t i = 0; i < f->m_Cmds.Count(); ++i)
    if (f->m_Cmds[i].kind == 'D') texts.push_back(f->m_Cmds[i].text);
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[1].substr(0, 9), std::string(" 2 \x01\x80\xFF%%d", 9));
  // Drawn on the ranking and the name-entry screens without harm.
  game_->State = 23;
  ASSERT_TRUE(RunUntil(26));
  game_->RunFrame();
  Press('Z');
  ASSERT_TRUE(RunUntil(10));
  EndGameWithScore(9500, 52);
  EXPECT_EQ(rec()->Ranking[2].Name, d.Name[1]);
  game_->RunFrame();
  EXPECT_EQ(game_->State, 52);
}

// A score file that cannot be written keeps the new row in memory and says
// so on the diagnostics; it is never a silent loss.
TEST_F(EndingFlow, FailedSaveIsReportedAndTheRowKept) {
  DebugLines lines;
  plat::SetDebugSink(&lines);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(ReachTitle());
  std::string folder;
  ASSERT_TRUE(GetSaveFolderPath(&folder));
  ASSERT_EQ(system(("rm -rf '" + folder + "' && touch '" + folder + "'").c_str()), 0);  // no folder can be made
  EndGameWithScore(9500, 52);
  Tap(plat::kVkDown);
  Tap(plat::kVkDown);
  Tap(plat::kVkRight);
  Tap('Z');  // "A"
  Tap(plat::kVkLeft);
  Tap(plat::kVkLeft);
  Tap(plat::kVkUp);
  Tap(plat::kVkUp);
  Tap(plat::kVkUp);  // row 10 of column 15
  ASSERT_EQ(Cell(), std::make_pair(15, 10));
  Tap('Z');
  ASSERT_TRUE(RunUntil(56));
  plat::SetDebugSink(nullptr);
  ASSERT_EQ(lines.Matching("score.dat").size(), 1u);
  EXPECT_EQ(lines.Matching("score.dat")[0],
            "score.dat: cannot write " + plat::Utf8ToCp932(folder) + "/score.dat: Not a directory");
  EXPECT_EQ(rec()->Ranking[0].Name, "A       ");
  EXPECT_EQ(rec()->Ranking[0].Score, 9500);
}

// The captured frame is placed in screen pixels, never scaled: at every
// picture size it covers the picture from its top-left corner, on the
// pause, continue, name-entry and game-over screens alike. The name-entry
// screen's picture, rows, caret and grid cursor follow the 2D scale.
class CapturedFrame : public EndingFlow, public ::testing::WithParamInterface<int> {};

TEST_P(CapturedFrame, PlacedAtEveryPictureSize) {
  SettingData settings;
  InitSettingData(&settings);
  settings.screenSizeIndex = GetParam();
  ASSERT_TRUE(SaveSettingData(settings));
  ASSERT_TRUE(Start());
  const int32_t kW[] = {1280, 960, 800, 640}, kH[] = {720, 540, 450, 360};
  const float w = float(kW[GetParam()]), h = float(kH[GetParam()]);
  const float sx = w / 1280.0f, sy = h / 720.0f;
  ASSERT_EQ(game_->m_DeviceHolder->m_Device->GetViewport().width, uint32_t(w));
  ASSERT_TRUE(ReachTitle());
  gpu::Sprite* batch = game_->m_SpriteMgr->m_Sprite;
  auto near = [](plat::Vec2 p, float x, float y) { return std::fabs(p.x - x) < 0.01f && std::fabs(p.y - y) < 0.01f; };
  auto texture = [&](int32_t id) {
    DX9_CSprite* s = game_->m_SpriteMgr->GetSprite(id);
    return s ? s->m_Texture : nullptr;
  };
  // This frame's draws of a texture, in the order they were drawn.
  auto frameDraws = [&](gpu::Texture* tex) {
    batch->ClearBatches();
    game_->RunFrame();
    std::vector<gpu::SpriteDrawRecord> out;
    for (const auto& b : batch->Batches())
      for (const auto& d : b.draws)
        if (d.texture == tex) out.push_back(d);
    return out;
  };
  auto expectPlaced = [&](const char* where, int32_t state) {
    SCOPED_TRACE(where);
    ASSERT_EQ(game_->State, state);
    gpu::Texture* tex = texture(game_->CaptureSprite);
    ASSERT_NE(tex, nullptr);
    EXPECT_GE(tex->Width(), uint32_t(w));
    std::vector<gpu::SpriteDrawRecord> d = frameDraws(tex);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_TRUE(near(gpu::SpritePoint(d[0], 0, 0), 0, 0));
    EXPECT_TRUE(near(gpu::SpritePoint(d[0], w, h), w, h));
    const auto& req = game_->m_SpriteMgr->m_Req;
    for (int32_t k = 0; k < req.Count(); ++k) {
      if (req[k].id == game_->CaptureSprite) {
        EXPECT_EQ(req[k].posOnly, 1);
      }
    }
  };

  // The pause and continue menus' cursor beside the chosen item.
  auto expectCursor = [&](int32_t item) {
    SCOPED_TRACE(item);
    std::vector<gpu::SpriteDrawRecord> c = frameDraws(texture(Ids::kMenuCursor));
    ASSERT_EQ(c.size(), 1u);
    EXPECT_TRUE(near(gpu::SpritePoint(c[0], 0, 0), 430 * sx, (item == 0 ? 424 : 474) * sy));
    EXPECT_TRUE(near(gpu::SpritePoint(c[0], 30, 30), (430 + 30) * sx, ((item == 0 ? 424 : 474) + 30) * sy));
  };

  game_->State = 28;
  ASSERT_TRUE(RunUntil(34));
  Press(' ');
  expectPlaced("pause", 35);
  expectCursor(0);
  Tap(plat::kVkDown);
  expectCursor(1);
  Tap(plat::kVkUp);
  expectCursor(0);
  Press('Z');
  ASSERT_EQ(game_->State, 34);
  rec()->Score = 9500;
  rec()->GameOver = 1;
  ASSERT_TRUE(RunUntil(46));
  expectPlaced("continue", 46);
  expectCursor(0);
  Tap(plat::kVkDown);
  expectCursor(1);
  Press('Z');
  ASSERT_TRUE(RunUntil(51));
  ASSERT_TRUE(RunUntil(52));
  expectPlaced("name entry", 52);

  // The name-entry screen: its picture fills the screen, the new row (0)
  // and the caret stand at their scaled places, the grid cursor on its cell.
  Tap(plat::kVkRight);
  Tap(plat::kVkDown);
  ASSERT_EQ(Cell(), std::make_pair(1, 1));
  std::vector<gpu::SpriteDrawRecord> pic = frameDraws(texture(Ids::kNameEntry));
  ASSERT_EQ(pic.size(), 1u);
  EXPECT_TRUE(near(gpu::SpritePoint(pic[0], 0, 0), 0, 0));
  EXPECT_TRUE(near(gpu::SpritePoint(pic[0], 1280, 720), w, h));
  // Cursor and caret blink together; a move shows them at once.
  Tap(plat::kVkLeft);
  batch->ClearBatches();
  Press(plat::kVkRight);
  bool row = false, caret = false, cursor = false;
  gpu::Texture* font = game_->m_FontDebug->m_Texture;
  gpu::Texture* grid = texture(Ids::kGridCursor);
  ASSERT_NE(grid, nullptr);
  for (const auto& b : batch->Batches())
    for (const auto& d : b.draws) {
      plat::Vec2 p = gpu::SpritePoint(d, 0, 0);
      if (d.texture == font && d.colour == 0xFF00FFC6u && near(p, 96 * sx, 176 * sy)) row = true;
      if (d.texture == font && d.colour == 0xFFFF0000u && near(p, 156 * sx, 190 * sy)) caret = true;
      if (d.texture == grid && d.colour == 0xFFFFFFFFu &&
          near(p, (693.0f + 31.7f) * sx, (155.0f + 31.7f) * sy)) {
        cursor = true;
        EXPECT_TRUE(near(gpu::SpritePoint(d, 32, 32), (693.0f + 31.7f + 32) * sx, (155.0f + 31.7f + 32) * sy));
      }
    }
  EXPECT_TRUE(row);
  EXPECT_TRUE(caret);
  EXPECT_TRUE(cursor);

  // Straight to the end cell and on to the game-over screen.
  Tap(plat::kVkUp);
  Tap(plat::kVkLeft);
  Tap(plat::kVkLeft);
  Tap(plat::kVkUp);
  ASSERT_EQ(Cell(), std::make_pair(15, 10));
  Tap('Z');
  ASSERT_TRUE(RunUntil(58));
  expectPlaced("game over", 58);
}

std::string SizeName(const ::testing::TestParamInfo<int>& info) {
  const char* const names[] = {"1280x720", "960x540", "800x450", "640x360"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Sizes, CapturedFrame, ::testing::Values(0, 1, 2, 3), SizeName);

// The demo's name-entry picture: every grid cell shows, inside the frame of
// the game's grid cursor, the debug font's glyph of the very character a
// decide there enters; the screens are opaque, the ending cards cropped.
TEST(DemoEndingScreens, GridCellsShowTheCharactersTheyEnter) {
  std::vector<uint8_t> psd = tools::MakeNameEntryPsd();
  std::unique_ptr<PsdLayer> pic = ReadPsdLayer(psd.data(), psd.size(), 0);
  ASSERT_NE(pic, nullptr);
  ASSERT_EQ(pic->width, 1280);
  ASSERT_EQ(pic->height, 720);
  std::vector<uint32_t> sheet;
  ASSERT_TRUE(tools::RenderFontSheet(sheet));
  const int sheetW = tools::kFontCols * tools::kFontCell;
  int inked = 0;
  auto luma = [&](int x, int y) { return int(pic->pixels[size_t(y) * 1280 + size_t(x)] & 0xFF); };
  for (int row = 0; row < 10; ++row)
    for (int col = 0; col < 16; ++col) {
      SCOPED_TRACE(std::to_string(col) + "," + std::to_string(row));
      plat::Vec3 cursor;
      // The cursor's place as the game computes it.
      GetGameMain()->DrawNameEntry(0, 0, true, col, row, &cursor);
      EXPECT_FLOAT_EQ(cursor.x, tools::NameEntryCellX(col));
      EXPECT_FLOAT_EQ(cursor.y, tools::NameEntryCellY(row));
      const uint8_t ch = GetNameEntryChar(col, row);
      const int cell = ch - 32, sx = (cell % 16) * 20, sy = (cell / 16) * 20;
      const int x0 = int(std::lround(cursor.x)) + 6, y0 = int(std::lround(cursor.y)) + 6;
      int ink = 0, wrong = 0;
      // Every pixel the frame encloses: glyph ink where the sheet has it, plate elsewhere.
      for (int j = -3; j < 23; ++j)
        for (int i = -3; i < 23; ++i) {
          const bool inCell = i >= 0 && j >= 0 && i < 20 && j < 20;
          const uint32_t a = inCell ? sheet[size_t(sy + j) * size_t(sheetW) + size_t(sx + i)] >> 24 : 0;
          const int l = luma(x0 + i, y0 + j);
          if (a > 0) ++ink;
          if (a > 200 && l < 150) ++wrong;
          if (a == 0 && l > 120) ++wrong;
        }
      EXPECT_EQ(wrong, 0);
      if (ink > 0) ++inked;
    }
  EXPECT_GE(inked, 150);  // all but the blanks (and a glyph the sheet's font may lack)

  for (auto make : {tools::MakeGameOverPsd, tools::MakeRankingPsd}) {
    std::vector<uint8_t> bytes = make();
    std::unique_ptr<PsdLayer> l = ReadPsdLayer(bytes.data(), bytes.size(), 0);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->width, 1280);
    EXPECT_EQ(l->height, 720);
    for (uint32_t p : l->pixels) ASSERT_EQ(p >> 24, 0xFFu);
  }
  for (auto make : {tools::MakeEndingPsd, tools::MakeAltEndingPsd}) {
    std::vector<uint8_t> bytes = make();
    std::unique_ptr<PsdLayer> l = ReadPsdLayer(bytes.data(), bytes.size(), 0);
    ASSERT_NE(l, nullptr);
    EXPECT_LT(l->width * l->height, 1280 * 720 / 3);  // the words only
    // Above the final score's plate and the ship's way home.
    EXPECT_LE(l->top + l->height, tools::kFinalPlateY);
  }
}

}  // namespace
