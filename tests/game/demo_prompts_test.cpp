// The demo's key prompts against the game: every key the title's key line,
// the ranking's prompt and the options help name does something on its
// screen, and the ranking's words name every key that leaves it. Played
// on the fake backends over the whole demo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/game_main.h"
#include "game/game_options.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "tests/game/game_folder.h"
#include "tools/lib/demo_data.h"
#include "tools/lib/demo_screens.h"
#include "tools/lib/demo_screens_ending.h"
#include "tools/lib/demo_screens_options.h"

namespace {

constexpr int32_t kTitleMenu = 10, kRanking = 26;

// The keys a text names, by their capitalised names; lower-case words
// ("a", "or") are not keys.
std::set<int> NamedKeys(const std::vector<std::string>& lines) {
  static const std::map<std::string, std::vector<int>> names = {
      {"Z", {'Z'}},
      {"X", {'X'}},
      {"C", {'C'}},
      {"S", {'S'}},
      {"A", {'A'}},
      {"SPACE", {plat::kVkSpace}},
      {"ESC", {plat::kVkEscape}},
      {"RETURN", {plat::kVkReturn}},
      {"ENTER", {plat::kVkReturn}},
      {"UP", {plat::kVkUp}},
      {"DOWN", {plat::kVkDown}},
      {"LEFT", {plat::kVkLeft}},
      {"RIGHT", {plat::kVkRight}},
      {"ARROWS", {plat::kVkUp, plat::kVkDown, plat::kVkLeft, plat::kVkRight}},
  };
  std::set<int> keys;
  for (const std::string& line : lines) {
    std::string word;
    for (size_t i = 0; i <= line.size(); ++i) {
      if (i < line.size() && std::isalnum(static_cast<unsigned char>(line[i]))) {
        word += line[i];
        continue;
      }
      if (auto it = names.find(word); it != names.end()) keys.insert(it->second.begin(), it->second.end());
      word.clear();
    }
  }
  return keys;
}

// Every key a player may try on a menu.
const int kCandidates[] = {'Z', 'X', 'C', 'S', 'A', plat::kVkSpace, plat::kVkReturn,
                           plat::kVkUp, plat::kVkDown, plat::kVkLeft, plat::kVkRight, plat::kVkEscape};

class DemoPrompts : public flowtest::GameFolder {
 protected:
  [[nodiscard]] bool StartDemo() {
    std::string error;
    if (!tools::WriteDemo(root_, &error)) {
      ADD_FAILURE() << error;
      return false;
    }
    if (!Start() || !RunUntil(5)) return false;
    for (int i = 0; i < 10; ++i) Frame();
    Tap('Z');
    return RunUntil(kTitleMenu);
  }
  // Down for one frame, then up for one.
  void Tap(int vk) {
    Press(vk);
    Frame();
  }
  // On the title menu, its idle time started anew (the clock here runs on
  // with the loads, and the menu left alone goes back to the logo).
  bool OnTitle() {
    if (!RunUntil(kTitleMenu)) return false;
    game_->TimeMark = plat::TimeGetTime();
    Frame();  // the menu reads the keys once before a press
    return true;
  }
  // From the title menu to one of its screens.
  bool Choose(int32_t item, int32_t state) {
    if (!OnTitle()) return false;
    game_->TitleItem = item;
    Tap('Z');
    const bool ok = RunUntil(state);
    if (!ok) ADD_FAILURE() << testing::PrintToString(Visited());
    return ok;
  }
  // What a key could change on the menus.
  struct Look {
    int32_t state, titleItem, row, difficulty;
    bool operator==(const Look&) const = default;
  };
  Look Now() const { return {game_->State, game_->TitleItem, game_->Options.Row, game_->Options.Difficulty}; }
  // Whether one tap of vk changes what the menu shows or where the game goes.
  bool Acts(int vk) {
    const Look before = Now();
    Tap(vk);
    return !(Now() == before);
  }
};

TEST_F(DemoPrompts, TitleKeyLineNamesKeysTheMenuAnswers) {
  ASSERT_TRUE(StartDemo());
  std::set<int> named = NamedKeys({tools::kTitleMenuKeys});
  ASSERT_TRUE(named.count('Z') && named.count(plat::kVkEscape)) << tools::kTitleMenuKeys;
  // Esc ends the game: tried last.
  named.erase(plat::kVkEscape);
  for (int vk : named) {
    SCOPED_TRACE(vk);
    ASSERT_TRUE(OnTitle());
    game_->TitleItem = 2;  // HIGH SCORES: a decide leads somewhere to come back from
    Frame();
    EXPECT_TRUE(Acts(vk));
    if (game_->State != kTitleMenu) {
      ASSERT_TRUE(RunUntil(kRanking));
      Frame();
      Tap('Z');
    }
  }
  ASSERT_TRUE(OnTitle());
  Tap(plat::kVkEscape);
  EXPECT_EQ(game_->State, kStateQuit);
}

// "PUSH ANY BUTTON" and the demo's words after it: the keys they name are
// exactly those that leave the ranking.
TEST_F(DemoPrompts, RankingWordsNameEveryKeyThatLeavesIt) {
  ASSERT_TRUE(StartDemo());
  const std::set<int> named = NamedKeys({tools::kRankingKeys});
  std::set<int> leave;
  for (int vk : kCandidates) {
    SCOPED_TRACE(vk);
    ASSERT_TRUE(Choose(2, kRanking));
    for (int i = 0; i < 5; ++i) Frame();
    if (Acts(vk)) leave.insert(vk);
    if (game_->State == kRanking) Tap('Z');
  }
  EXPECT_EQ(named, leave) << tools::kRankingKeys;
}

// The options help: each key it names changes something on the difficulty
// row or on the exit row; and it names the EXIT row, the one way out.
TEST_F(DemoPrompts, OptionsHelpNamesKeysTheMenuAnswers) {
  ASSERT_TRUE(StartDemo());
  const std::vector<std::string> hints(std::begin(tools::kOptionsHints), std::end(tools::kOptionsHints));
  const std::set<int> named = NamedKeys(hints);
  ASSERT_FALSE(named.empty());
  EXPECT_NE(std::find(hints.begin(), hints.end(), "EXIT"), hints.end()) << "the help does not say how to leave";
  // On the menu (not leaving it), the cursor on a row.
  auto onRow = [&](int32_t row) {
    if (game_->State == 21 || game_->State == 22) RunUntil(kTitleMenu);
    if (game_->State < 16 || game_->State > 20) {
      if (!Choose(1, 16)) return false;
    }
    game_->Options.Row = row;
    game_->Options.Layout();
    game_->State = 16;  // the menu takes its row's state from here
    Frame();
    return true;
  };
  for (int vk : named) {
    SCOPED_TRACE(vk);
    bool acts = false;
    for (int32_t row : {options::kRowDifficulty, options::kRowExit}) {
      ASSERT_TRUE(onRow(row));
      acts = Acts(vk) || acts;
    }
    EXPECT_TRUE(acts);
  }
  // Esc does nothing there: only the EXIT row leaves.
  ASSERT_TRUE(onRow(options::kRowDifficulty));
  for (int i = 0; i < 30; ++i) Tap(plat::kVkEscape);
  EXPECT_TRUE(game_->State >= 16 && game_->State <= 20) << game_->State;
  ASSERT_TRUE(onRow(options::kRowExit));
  Tap('Z');
  EXPECT_TRUE(RunUntil(kTitleMenu));
}

}  // namespace
