// A termination request during the game-data load, on the fake backends, in
// a child process of its own (a request stays for the life of a process):
// the load ends without handing anything to the game, whether the request
// comes while the stage file is parsed or once the parse has ended.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game/game_main.h"
#include "game/play_record.h"
#include "graphics/chara_mgr.h"
#include "platform/clock.h"
#include "platform/signals.h"
#include "tests/game/game_folder.h"
#include "tools/lib/stg_writer.h"

namespace {

constexpr int kFillers = 2047;  // charas after the settings chara: every slot in use
// CPU time of the parse thread before a request "while the stage is parsed":
// a part of its charas, whatever the machine's load (the whole parse takes
// about 0.1 s of it in a release build).
constexpr long long kParsedNs = 10'000'000;

// A stage whose parse is long, so that a request raised once the parse has
// run a while still comes while it runs: the settings chara, then charas of
// its class with hundreds of keys the class lacks, each looked for among the
// class's keys.
std::vector<uint8_t> LongStage() {
  tools::StgCharaW info;
  info.name = "BRASSWREN_INFO";
  info.className = "BRASSWREN(設定)";
  info.pairs = {{"F000", "0.5"}};
  std::vector<tools::StgCharaW> charas = {info};
  for (int i = 0; i < kFillers; ++i) {
    tools::StgCharaW c;
    c.name = "filler";
    c.name += std::to_string(i);
    c.className = info.className;
    for (int j = 0; j < 300; ++j) c.pairs.push_back({std::string("X").append(std::to_string(j)), "1"});
    charas.push_back(std::move(c));
  }
  tools::StgWriter w;
  w.Header(8);
  w.Chara(charas);
  w.End();
  return w.Take();
}

// Nanoseconds a thread of this process has run; -1 once it has ended.
long long CpuNs(const std::string& thread) {
  std::ifstream in("/proc/self/task/" + thread + "/schedstat");
  long long ns = -1;
  return in >> ns ? ns : -1;
}

enum class When { Never, WhileParsed, AfterTheParse };

// The game's clock, through which the request is raised on the main thread
// at a sleep of the load, once the parse thread is running (the one thread
// that was not there before the load): for WhileParsed once that thread has
// run kParsedNs, for AfterTheParse once it has ended (its result is in, the
// game has not yet looked at it).
class RequestClock final : public plat::Clock {
 public:
  RequestClock(plat::Clock* inner, When when) : inner_(inner), when_(when) {}
  uint32_t Now() override { return inner_->Now(); }
  void Sleep(uint32_t ms) override {
    if (when_ != When::Never && !raised && std::this_thread::get_id() == main_) {
      std::string parse;
      for (const std::string& t : bwtest::ThreadIds())
        if (!before_.count(t)) parse = t;
      if (!parse.empty()) {
        // Within the parent's wait for this child, so that the child says what it waited for.
        for (long long end = bwtest::NowMs() + bwtest::kHangMs / 2; bwtest::NowMs() < end; bwtest::SleepMs(1)) {
          const long long ns = CpuNs(parse);
          if (ns < 0) break;  // ended
          parseNs = ns;
          if (when_ == When::WhileParsed && ns >= kParsedNs) break;
        }
        parseEnded = CpuNs(parse) < 0;
        raise(SIGTERM);
        alarm(0);  // the load's own stop is tested here, not the request's grace
        raised = true;
      }
    }
    inner_->Sleep(ms);
  }
  bool raised = false, parseEnded = false;
  long long parseNs = 0;  // the parse thread's CPU time at the request

 private:
  plat::Clock* inner_;
  When when_;
  std::thread::id main_ = std::this_thread::get_id();
  std::set<std::string> before_ = bwtest::ThreadIds();  // those before the load
};

class DataLoadRequestChild : public flowtest::GameFolder {};

TEST_F(DataLoadRequestChild, DISABLED_Load) {
  const char* env = getenv("BW_LOAD_REQUEST");
  if (!env) GTEST_SKIP() << "run by DataLoadRequest.TheLoadHandsNothingToTheGameOnceARequestIsTaken";
  const When when = When(atoi(env));
  plat::InstallGameSignalHandlers();
  PutFile("ArcFiles/STGData/stg/BrassWren.stg", LongStage());
  ASSERT_TRUE(Start());
  RequestClock clock(&clock_, when);
  plat::SetClock(&clock);
  bool stopped = false;
  const bool loaded = game_->LoadGameData(&stopped);
  plat::SetClock(&clock_);
  EXPECT_EQ(clock.raised, when != When::Never);
  EXPECT_EQ(clock.parseEnded, when == When::AfterTheParse)
      << (clock.parseEnded ? "the parse ended before the request" : "the parse thread did not end");
  if (when == When::WhileParsed) {
    EXPECT_GE(clock.parseNs, kParsedNs) << "the parse had not run long enough";
  }
  EXPECT_EQ(loaded, when == When::Never);
  EXPECT_EQ(stopped, when != When::Never);
  EXPECT_TRUE(Boxes().empty()) << testing::PrintToString(Boxes());
  // What the parse handed to the managers: all of it once it has ended,
  // nothing when it was told to stop (a part of its charas read by then).
  EXPECT_EQ(game_->m_CharaMgr->GetCharaCount(), when == When::WhileParsed ? 0 : kFillers + 1);
  // What the game takes from it: the flow table, its level factors, its
  // sprites.
  const bool taken = when == When::Never;
  EXPECT_EQ(game_->InfoChara != nullptr, taken);
  EXPECT_EQ(game_->m_PlayRecord->LevelFactor[0], taken ? 0.5f : 1.0f);
  EXPECT_EQ(game_->FadeSprite >= 0, taken);
  EXPECT_EQ(game_->CaptureSprite >= 0, taken);
}

// Each row in a child: no request (the stage loads, as the control), a
// request while the stage is parsed (the parse is told to stop and hands
// nothing over, not even the charas it has read), a request once the parse
// has ended (its records are in the
// managers, but the game takes none of them). Either request ends the load
// with stopped set, without a message.
TEST(DataLoadRequest, TheLoadHandsNothingToTheGameOnceARequestIsTaken) {
  const struct {
    const char* what;
    When when;
  } cases[] = {{"no request", When::Never},
               {"a request while the stage is parsed", When::WhileParsed},
               {"a request once the parse has ended", When::AfterTheParse}};
  const std::string self = bwtest::SelfPath();
  ASSERT_FALSE(self.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bwtest::TempFolder scratch;
    const std::string log = scratch.path() + "/child.log";
    bwtest::Process child;
    ASSERT_TRUE(child.Start(
        {self, "--gtest_also_run_disabled_tests", "--gtest_filter=DataLoadRequestChild.DISABLED_Load"},
        {"BW_LOAD_REQUEST=" + std::to_string(int(c.when)), "GTEST_TOTAL_SHARDS=1", "GTEST_SHARD_INDEX=0"},
        scratch.path(), log));
    ASSERT_EQ(child.Wait(bwtest::kHangMs), 0) << bwtest::ReadText(log);
    EXPECT_NE(bwtest::ReadText(log).find("[  PASSED  ] 1 test."), std::string::npos) << bwtest::ReadText(log);
  }
}

}  // namespace
