// The real game on the test variant of the demo (short stages, weak
// enemies, a sturdy ship) under a private Xvfb, played with keys: START,
// stage 1 to its clear with the score read off the HUD as it rises, stage
// 2, the boss behind its warning, the end of the game with the name entry,
// back to the title, Esc, status 0; the score the HUD showed is the one
// score.dat keeps.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/archive.h"
#include "game/save_data.h"
#include "platform/files.h"
#include "tests/support/game_window.h"
#include "tests/support/proc.h"
#include "tools/lib/demo_data.h"
#include "tools/lib/demo_hud.h"

namespace {

using bwtest::InHome;
using bwtest::WindowShot;

const char* const kGame = BW_BINARY_DIR "/BrassWren";
constexpr int kWaitMs = bwtest::kHangMs;  // bounds every wait; only a hang reaches it
constexpr int kScreenW = 1920, kScreenH = 1080;

bool Bright(int r, int g, int b) { return r + g + b > 560; }
bool Stripe(int r, int g, int b) { return r > 200 && g > 160 && b < 90; }

// The HUD's score, read digit by digit from the right against the number
// font's own glyphs; -1 when no digit stands where the last one must.
int64_t ReadScore(const WindowShot& s) {
  static const std::vector<tools::Canvas> glyphs = [] {
    std::vector<tools::Canvas> g;
    for (int d = 0; d < 10; ++d) g.push_back(tools::HudDigit(d));
    return g;
  }();
  int64_t value = 0, scale = 1;
  for (int k = 0; k < 9; ++k) {
    const int x = tools::kHudScoreX - tools::kHudDigitPitch * k, y = tools::kHudScoreY;
    int best = -1, bestMiss = 1 << 30, lit = 0;
    for (int d = 0; d < 10; ++d) {
      int miss = 0;
      for (int j = 0; j < tools::kHudDigitH; ++j)
        for (int i = 0; i < tools::kHudDigitW; ++i) {
          int r, g, b;
          s.Pixel(x + i, y + j, &r, &g, &b);
          const bool on = Bright(r, g, b);
          const bool ink = (glyphs[size_t(d)].px[size_t(j) * tools::kHudDigitW + size_t(i)] >> 24) != 0;
          if (d == 0 && on) ++lit;
          if (on != ink) ++miss;
        }
      if (miss < bestMiss) bestMiss = miss, best = d;
    }
    if (lit < 8 || bestMiss > 12) return k == 0 ? -1 : value;  // no digit here: the number has ended
    value += int64_t(best) * scale;
    scale *= 10;
  }
  return value;
}

// What the screen shows. Decides are pressed only on screens seen to want
// them: one held into the title's first frame would start a game.
using bwtest::DemoLogo;
using bwtest::DemoOpeningCaption;
using bwtest::DemoTitleCursor;
using bwtest::DemoEnding;
using bwtest::DemoGameOver;
using bwtest::DemoNameEntry;
constexpr auto Hud = bwtest::DemoHud;
constexpr auto BossGauge = bwtest::DemoBossGauge;
bool Warning(const WindowShot& t) { return t.Count(0, 272, 1280, 18, Stripe) > 4000; }

class DemoPlayE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    tools::DemoOptions opts;
    opts.test = true;
    ASSERT_TRUE(tools::WriteDemo(game_.path(), &error, opts)) << error;
    ASSERT_TRUE(plat::CreateDirectories(home_.path() + "/Documents"));
    // A table of zeros: any score the game ends with ranks first.
    ScoreData zeros;
    InitScoreData(&zeros);
    for (int i = 0; i < kScoreRows; ++i) {
      zeros.Name[i] = "ROW" + std::to_string(i);
      zeros.Score[i] = 0;
    }
    ASSERT_TRUE(InHome(home_.path(), [&] { return SaveScoreData(zeros); }));
    ASSERT_TRUE(x_.Start(kScreenW, kScreenH));
    log_ = game_.path() + "/game.log";
  }
  bool StartGame() {
    return proc_.Start({kGame},
                       {"DISPLAY=" + x_.display(), "HOME=" + home_.path(),
                        "XDG_CONFIG_HOME=" + home_.path() + "/.config", "SDL_AUDIODRIVER=dummy"},
                       game_.path(), log_);
  }
  std::string Log() {
    const char* keep = getenv("BW_E2E_SHOTS");
    if (keep) win_.SavePng(std::string(keep) + "/demo_play_last.png");
    return bwtest::ReadWholeFile(log_);
  }

  bwtest::TempFolder game_, home_;
  bwtest::XServer x_;
  bwtest::Process proc_;
  bwtest::GameWindow win_{&x_, &proc_, game_.path()};
  std::string log_;
};

TEST_F(DemoPlayE2e, StagesBossEndingAndBackToTheTitle) {
  ASSERT_TRUE(StartGame());
  ASSERT_TRUE(win_.Find(kWaitMs)) << Log();
  const long long start = bwtest::NowMs(), deadline = start + bwtest::kLongPlayMs;
  // Flushed: a play that runs into its time limit is ended from outside.
  auto mark = [&](const char* what) {
    std::printf("%6.1f s: %s\n", double(bwtest::NowMs() - start) / 1000.0, what);
    std::fflush(stdout);
  };
  auto late = [&] { return bwtest::NowMs() > deadline || !proc_.Running(); };
  // BW_E2E_SHOTS=DIR keeps every screenshot the test steered by.
  auto keep = [&, n = 0](const char* what) mutable {
    if (const char* dir = getenv("BW_E2E_SHOTS"))
      win_.SavePng(std::string(dir) + "/" + std::to_string(n++) + "_" + what + "_" +
                   std::to_string((bwtest::NowMs() - start) / 1000) + ".png");
  };

  // The logo and the opening cut short with a decide, then START (pressed
  // again while the cursor still stands: a slow frame missed it).
  WindowShot s;
  while (!late()) {
    s = win_.Take();
    keep("start");
    if (s.ok() && DemoTitleCursor(s)) break;
    if (s.ok() && (DemoLogo(s) || DemoOpeningCaption(s))) win_.Press("z", "0.4");
    bwtest::SleepMs(300);
  }
  ASSERT_TRUE(DemoTitleCursor(s)) << Log();
  mark("title");
  while (!late()) {
    win_.Press("z", "0.4");
    if (win_.WaitFor([](const WindowShot& t) { return !DemoTitleCursor(t); }, &s, 4000)) break;
  }

  // The stages: fire held, the ship swept up and down. A stage is a run of
  // frames showing the HUD; between two stages it is gone (the clear fades
  // out, the next stage's loading picture shows). The score is read off the
  // HUD all along.
  int stage = 0, withoutHud = 0;
  bool warning = false, gauge = false, firing = false, up = true;
  std::vector<int64_t> scores[4];
  while (!late()) {
    s = win_.Take();
    if (!s.ok()) continue;
    if (Hud(s)) {
      if (stage == 0 || withoutHud >= 2) {
        ++stage;
        mark("stage");
      }
      withoutHud = 0;
      if (!firing) win_.Hold("z", true);
      firing = true;
      const int64_t score = ReadScore(s);
      if (score >= 0 && stage <= 3) scores[stage].push_back(score);
      warning = warning || (stage == 3 && Warning(s));
      gauge = gauge || (stage == 3 && BossGauge(s));
      win_.Press(up ? "Up" : "Down", "0.35");
      up = !up;
      continue;
    }
    if (firing) win_.Hold("z", false);
    firing = false;
    // After the third stage: the ending, or the game over. A name entry
    // before it ends the stages however many were counted.
    if (stage < 3 && DemoNameEntry(s)) break;
    if (stage >= 3 && ++withoutHud > 4) break;
    if (stage < 3) ++withoutHud;
    bwtest::SleepMs(300);
  }
  win_.Hold("z", false);
  mark("stages over");
  ASSERT_EQ(stage, 3) << "stages played: " << stage << "\n" << Log();
  ASSERT_FALSE(scores[1].empty());
  EXPECT_EQ(scores[1].front(), 0);
  // Kills raise the score, and it never falls back. (On a machine so busy
  // that frames come a few a second, shots step past the first wave's
  // enemies: the kills are counted over the whole game.)
  for (int st = 1; st <= 3; ++st)
    for (size_t i = 1; i < scores[st].size(); ++i) EXPECT_GE(scores[st][i], scores[st][i - 1]) << "stage " << st;
  ASSERT_FALSE(scores[2].empty());
  EXPECT_GE(scores[2].front(), scores[1].back());
  EXPECT_TRUE(warning) << "no warning banner before the boss";
  EXPECT_TRUE(gauge) << "no boss gauge";
  int64_t hudScore = 0;
  for (const auto& v : scores)
    for (int64_t x : v) hudScore = std::max(hudScore, x);
  EXPECT_GT(hudScore, 0) << "no kill in three stages";

  // The end of the game: the ending and the game-over screen pass by
  // themselves; on the name entry eight decides fill the name and the ninth
  // chooses its end cell. One more comes only when the name entry has stayed
  // a while after the last (a press the game missed). Every other decide
  // could come late: a slow game may have gone on past the screenshot it
  // answers, and one that reaches the game-over screen cuts it short before
  // a screenshot shows it (one that reaches the title starts a game).
  bool ending = false, nameEntry = false, gameOver = false;
  int entryPresses = 0;
  long long lastEntryPress = 0;
  while (!late()) {
    s = win_.Take();
    keep("end");
    if (!s.ok()) continue;
    if (DemoTitleCursor(s)) break;
    ending = ending || DemoEnding(s);
    nameEntry = nameEntry || DemoNameEntry(s);
    gameOver = gameOver || DemoGameOver(s);
    if (DemoNameEntry(s) && (entryPresses < 9 || bwtest::NowMs() - lastEntryPress > 10000)) {
      win_.Press("z", "0.3");
      ++entryPresses;
      lastEntryPress = bwtest::NowMs();
    }
    bwtest::SleepMs(300);
  }
  ASSERT_TRUE(DemoTitleCursor(s)) << "not back on the title\n" << Log();
  mark("title again");
  EXPECT_TRUE(ending) << "no ending";
  EXPECT_TRUE(nameEntry) << "no name entry";
  EXPECT_TRUE(gameOver) << "no game-over screen";
  EXPECT_EQ(win_.EscapeAndWait(), 0) << Log();
  mark("ended");

  // The name entry saved the game's score first in the table: the HUD's figure.
  ScoreData saved;
  ASSERT_TRUE(InHome(home_.path(), [&] { return LoadScoreData(&saved); }));
  EXPECT_NE(saved.Name[0], "ROW0") << "no name entered";
  EXPECT_EQ(saved.Score[0], hudScore);
  EXPECT_EQ(saved.Score[1], 0);
  std::printf("score %lld (after stage 1: %lld), HUD reads per stage %zu %zu %zu\n", (long long)hudScore,
              (long long)scores[1].back(), scores[1].size(), scores[2].size(), scores[3].size());
}

// The ship's model damaged inside the archive (its first byte flipped):
// the game says so and plays on without it, to the title and into stage 1,
// and Esc from the title still ends it with status 0.
TEST_F(DemoPlayE2e, ADamagedModelIsLeftOutAndTheGamePlaysOn) {
  const std::string arc = game_.path() + "/ArcFiles/BrassWren.arc";
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(plat::ReadWholeFile(arc, bytes));
  std::vector<File_ArcRecord> records;
  ASSERT_TRUE(File_ParseArchiveBytes(bytes.data(), bytes.size(), &records));
  auto ship = std::find_if(records.begin(), records.end(),
                           [](const File_ArcRecord& r) { return r.name.ends_with("\\wren.qob"); });
  ASSERT_NE(ship, records.end());
  bytes[size_t(ship->offset)] ^= 0xFF;
  ASSERT_TRUE(plat::WriteWholeFile(arc, bytes.data(), bytes.size()));
  ASSERT_TRUE(StartGame());
  ASSERT_TRUE(win_.Find(kWaitMs)) << Log();

  WindowShot s;
  long long deadline = bwtest::NowMs() + kWaitMs;
  while (bwtest::NowMs() < deadline && proc_.Running()) {
    s = win_.Take();
    if (s.ok() && DemoTitleCursor(s)) break;
    if (s.ok() && (DemoLogo(s) || DemoOpeningCaption(s))) win_.Press("z", "0.4");
    bwtest::SleepMs(300);
  }
  ASSERT_TRUE(DemoTitleCursor(s)) << Log();
  deadline = bwtest::NowMs() + kWaitMs;
  do win_.Press("z", "0.4");
  while (!win_.WaitFor(Hud, &s, 20000) && bwtest::NowMs() < deadline && proc_.Running());
  EXPECT_TRUE(Hud(s)) << "no stage 1\n" << Log();
  // Pause (Esc), and quit to the title with the pause menu's second item
  // (again when a press was missed), then Esc.
  deadline = bwtest::NowMs() + kWaitMs;
  while (!DemoTitleCursor(s) && bwtest::NowMs() < deadline && proc_.Running()) {
    win_.Press("Escape", "0.3");
    bwtest::SleepMs(1500);
    win_.Press("Down", "0.2");
    bwtest::SleepMs(500);
    win_.Press("z", "0.3");
    win_.WaitFor(DemoTitleCursor, &s, 20000);
  }
  ASSERT_TRUE(DemoTitleCursor(s)) << Log();
  EXPECT_EQ(win_.EscapeAndWait(), 0) << Log();
  EXPECT_NE(Log().find("wren.qob"), std::string::npos) << Log();
}

}  // namespace
