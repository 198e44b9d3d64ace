// The demo game played through the game's libraries on the fake backends:
// a small pilot flies the ship (aims at the nearest enemy, steers clear of
// bullets, cycles the weapons) through the real demo and its test variant.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/app.h"
#include "framework/display_modes.h"
#include "framework/frame_timer.h"
#include "framework/file_manager.h"
#include "framework/file_util.h"
#include "framework/wnd_main.h"
#include "game/game_main.h"
#include "game/play_record.h"
#include "game/save_data.h"
#include "graphics/chara.h"
#include "graphics/chara_mgr.h"
#include "graphics/sprite_mgr.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/gpu.h"
#include "platform/gpu_sprite.h"
#include "platform/input.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "graphics/camera.h"
#include "stage/chip.h"
#include "stage/hit_check.h"
#include "stage/stg_math.h"
#include "tools/lib/demo_cast.h"
#include "tools/lib/demo_data.h"
#include "tools/lib/demo_hud.h"
#include "tools/lib/demo_screens_ending.h"
#include "graphics/psd.h"
#include "tests/support/proc.h"

namespace {

// Game time on fixed steps: frame n starts exactly n x 17 ms after the
// first (or after the steps a test sets), whatever the frame did and however
// long the loader threads took, so that what the game does with its frame
// timer does not change with the machine's load (as in bench_frame's boss
// fight). Whole milliseconds: the frame timer reads them, and steps of
// 1/60 s would make a pattern of 16 and 17 ms frames whose phase at a
// stage's start moves with the number of frames spent loading.
// Within a frame each reading on the main thread moves the time on by 0.1 ms,
// so that the loading pumps' slices end. While a load waits on a loader or
// parse thread, a reading on the main thread first waits for the thread in
// real time: to the game the threads take no time, so a load takes the same
// frames (and the frames after it come at the same count) however busy the
// machine is.
class StepClock final : public plat::Clock {
 public:
  uint32_t Now() override { return uint32_t(NowUs() / 1000u); }
  uint64_t NowUs() override {
    if (std::this_thread::get_id() == main_) {
      WaitForWorkers();
      return frameUs_ + inFrameUs_.fetch_add(100) + 100;
    }
    return frameUs_ + inFrameUs_.load();
  }
  void SetWorkersBusy(std::function<bool()> busy) { busy_ = std::move(busy); }
  void Sleep(uint32_t ms) override {
    if (std::this_thread::get_id() == main_)
      inFrameUs_.fetch_add(uint64_t(ms) * 1000u);
    else
      usleep(ms * 1000);
  }
  // The frame wait: the next frame's step is set by NextFrame.
  void SleepUntilUs(uint64_t t) override {
    if (std::this_thread::get_id() != main_) {
      const uint64_t now = NowUs();
      if (t > now) usleep(useconds_t(t - now));
    }
  }
  void NextFrame() {
    frameUs_ = frameUs_ + uint64_t(steps_[frames_ % steps_.size()]) * 1000u;
    ++frames_;
    inFrameUs_ = 0;
  }
  // The frame steps in ms, taken in turn from the next frame on.
  void SetSteps(std::vector<uint32_t> ms) {
    steps_ = std::move(ms);
    frames_ = 0;
  }
  uint32_t NextStep() const { return steps_[frames_ % steps_.size()]; }

 private:
  void WaitForWorkers() {
    if (!busy_ || !busy_()) return;
    // A stuck thread (only a hang lasts this long) is not waited for again
    // (the play goes on in real time, as the game would).
    const long long giveUp = bwtest::NowMs() + bwtest::kHangMs;
    while (busy_()) {
      if (bwtest::NowMs() > giveUp) {
        ADD_FAILURE() << "a loader or parse thread is stuck";
        busy_ = nullptr;
        return;
      }
      usleep(50);
    }
  }

  static constexpr uint64_t kStartUs = 100000000;
  std::atomic<uint64_t> frameUs_{kStartUs};
  std::atomic<uint64_t> inFrameUs_{0};
  uint64_t frames_ = 0;
  std::vector<uint32_t> steps_{17};
  std::thread::id main_ = std::this_thread::get_id();
  std::function<bool()> busy_;
};

constexpr int32_t kTitleMenu = 10, kStagePlay = 34, kContinueMenu = 46;
constexpr int kClassPlayer = 13, kClassSimpleShip = 14, kClassBoss = 41, kClassWarning = 44;

// What a play showed.
struct PlayLog {
  std::set<int32_t> classes;          // class indices of chips in view
  std::map<int32_t, int> destroyed;   // enemy class index -> kills
  std::set<int32_t> stages;           // stages played
  std::set<int32_t> states;
  int hitsTaken = 0, livesLost = 0, continues = 0, extends = 0;
  std::vector<int> hitFrames;  // frames of the stage at which the ship was hit
  bool bossSeen = false, warningSeen = false;
  int32_t bestScore = 0;
  std::map<int32_t, int> bossStates;  // boss state -> frames
  int32_t bossLowest = 1 << 30;       // the lowest hit points the boss showed
  int32_t scoreAtStageEnd[4] = {};
  int framesInStage[4] = {};
  std::vector<int32_t> weaponsFired;  // weapons the ship carried while firing
  // The boss fight, in frames of stage 3 from the boss's first frame in
  // view (its name caption comes with it).
  int bossFrame0 = -1;
  int bossDestroyedAt = -1, bossEscapedAt = -1, bossSecondFormAt = -1;
  struct Gauge {
    int frame;
    int32_t form, hitPoints, full;
  };
  std::vector<Gauge> bossGauge;  // every 5 s from its first frame
  int hitsInFight = 0;
  int32_t scoreAtBoss = -1;
};

class DemoPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/bw_play_XXXXXX";
    root_ = mkdtemp(tmpl);
    char cwd[4096];
    oldCwd_ = getcwd(cwd, sizeof cwd) ? cwd : ".";
    ASSERT_EQ(chdir(root_.c_str()), 0);
    setenv("HOME", root_.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DOCUMENTS_DIR");
    ASSERT_TRUE(plat::CreateDirectories(root_ + "/Documents"));
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    plat::SetWindowBackend(plat::WindowBackend::Fake);
    gpu::SetDefaultBackend(gpu::Backend::Recorder);
    plat::SetMsgBoxSink(&box_);
    plat::SetInputSource(&keys_);
    plat::SetClock(&clock_);
    plat::ResetMessageQueue();
    modes_ = {{1280, 720, 32, 60}};
    plat::SetFakeDisplayModes(&modes_, 1280, 720);
    GetDisplayModeList()->Build();
    // A play starts from what a fresh process has, whatever ran before it
    // here: the actors' generator is the process's and is never reseeded,
    // and the play record keeps the debug mode until the ranking screen.
    Rand_Init();
    GetPlayRecord()->DebugWord = 0;
  }
  void TearDown() override {
    clock_.SetWorkersBusy(nullptr);
    ShutdownThreads();
    (void)!chdir(oldCwd_.c_str());
    plat::SetMsgBoxSink(nullptr);
    plat::SetInputSource(nullptr);
    plat::SetClock(nullptr);
    plat::SetFakeDisplayModes(nullptr);
    std::string cmd = "rm -rf '" + root_ + "'";
    (void)!system(cmd.c_str());
  }

  // Tests call ASSERT_TRUE(Start(...)): without a game they end there. At
  // the smallest picture unless told: the recorder clears and keeps a back
  // buffer of it.
  [[nodiscard]] bool Start(const tools::DemoOptions& opts, int32_t sizeIndex = 3) {
    SettingData settings;
    InitSettingData(&settings);
    settings.screenSizeIndex = sizeIndex;
    std::string error;
    if (!SaveSettingData(settings) || !tools::WriteDemo(root_, &error, opts)) {
      ADD_FAILURE() << "no demo folder: " << error;
      return false;
    }
    if (!InitApplication()) {
      ADD_FAILURE() << "start-up failed; boxes: " << box_.Entries().size();
      return false;
    }
    game_ = GetGameMain();
    clock_.SetWorkersBusy([this] { return IsWaitingOnWorkers(game_); });
    plat::SetFakeFocus(static_cast<plat::Window*>(GetWndMain()->GetHwnd()), true);
    rec_ = game_->m_PlayRecord;
    return true;
  }

  void Frame() {
    // The recorder's log would grow with every frame of a long play.
    if (GetWndMain()->m_Device) GetWndMain()->m_Device->ClearCalls();
    clock_.NextFrame();
    running_ = game_->RunFrame() && running_;
    ++frame_;
  }
  // A key held for one frame.
  void Tap(int vk) {
    keys_.SetKey(vk, true);
    Frame();
    keys_.SetKey(vk, false);
    Frame();
  }
  // Frames until the state comes; frames spent loading do not count (up to a
  // real-time bound).
  bool RunUntil(int32_t state, int maxFrames) {
    const long long deadline = bwtest::NowMs() + bwtest::kHangMs;
    for (int i = 0; i < maxFrames && running_;) {
      if (game_->State == state) return true;
      Frame();
      if (!IsLoading(game_) || bwtest::NowMs() >= deadline) ++i;
    }
    return game_->State == state;
  }

  // From the logo to a new game on the title menu, watching the opening
  // for a few seconds on the way.
  bool StartGame(int32_t difficulty, PlayLog* log = nullptr) {
    if (!RunUntil(5, 30000)) return false;
    for (int i = 0; i < 300; ++i) {
      Frame();
      if (log)
        for (const Chip* c : rec_->DrawChipList)
          if (c->GetChara()) log->classes.insert(c->GetChara()->ClassIndex);
    }
    Tap('Z');
    if (!RunUntil(kTitleMenu, 30000)) return false;
    rec_->Difficulty = difficulty;
    game_->TitleItem = 0;
    Tap('Z');
    return RunUntil(kStagePlay, 30000);
  }

  // A game begun at stage 3 (a practice start that goes on to the ending
  // like a game).
  bool StartGameAtStage3(int32_t difficulty) {
    if (!RunUntil(5, 30000)) return false;
    Tap('Z');
    if (!RunUntil(kTitleMenu, 30000)) return false;
    rec_->Difficulty = difficulty;
    game_->TitleItem = 0;
    Tap('Z');
    if (!RunUntil(28, 30000)) return false;
    rec_->Stage = 3;
    game_->State = 29;
    Frame();
    game_->Practice = 0;
    return RunUntil(kStagePlay, 30000);
  }

  static void PrintFight(const PlayLog& log) {
    auto at = [](int f) { return f < 0 ? std::string("never") : std::to_string(f / 6 / 10.0f).substr(0, 4) + " s"; };
    printf("boss: second form %s, destroyed %s, escaped %s, %d hits taken\n", at(log.bossSecondFormAt).c_str(),
           at(log.bossDestroyedAt).c_str(), at(log.bossEscapedAt).c_str(), log.hitsInFight);
    for (const PlayLog::Gauge& g : log.bossGauge)
      printf("  %3d s: form %d, %d of %d\n", g.frame / 60, g.form, g.hitPoints, g.full);
  }

  // Where the boss's core is in the world: its bone's matrix is the
  // model's, the chip's world matrix places it.
  static plat::Vec3 CorePos(const Chip* boss) {
    plat::Matrix m;
    plat::MatrixMultiply(&m, &boss->BoneMatrices[2], &boss->World);
    return {m.m[3][0], m.m[3][1], m.m[3][2]};
  }

  static bool IsClass(const Chip* c, int cls) { return c->GetChara() && c->GetChara()->ClassIndex == cls; }
  static int32_t Attr(const Chip* c) { return c->GetChara() ? c->GetChara()->GameInt[0] : -1; }

  // What the pilot aims at: the boss's core once it can be hurt (and the
  // nearest enemy until then), only the other enemies, nothing (it holds
  // its height and steers clear, firing all the while), nothing with its
  // fire held too, or nothing while it keeps the place where the ship came
  // in, firing.
  enum class Aim { Core, Others, Spray, Nothing, Still };

  // One frame of the pilot during stage play: the keys for this frame.
  void Pilot(bool dodge) {
    const Chip* ship = nullptr;
    for (const Chip* c : rec_->DrawChipList)
      if (c->Alive && IsClass(c, kClassPlayer)) ship = c;
    keys_.ReleaseAll();
    if (!ship) return;
    const float sx = ship->X(), sy = ship->Y();
    if (!shipStarted_) shipStarted_ = true, shipStartX_ = sx, shipStartY_ = sy;
    // The view's centre in world units (chips in view move with it).
    const float cx = rec_->Camera ? -rec_->Camera->m_Pos.x : 0.0f;
    // Aim: the nearest enemy ahead, by height.
    float aimY = 0.0f, best = 1e9f;
    for (const Chip* c : rec_->DrawChipList) {
      if (!c->Alive || Attr(c) != tools::kAttrEnemy || aim_ == Aim::Spray || aim_ == Aim::Nothing || aim_ == Aim::Still)
        continue;
      if (aim_ == Aim::Others && IsClass(c, kClassBoss)) continue;
      float dx = c->X() - sx;
      if (dx < 1.0f || c->X() - cx > 14.5f) continue;
      float d = dx + 2.0f * std::fabs(c->Y() - sy);
      if (d < best) best = d, aimY = c->Y();
    }
    // The boss is hurt through its core (bone 2) only.
    for (const Chip* c : rec_->DrawChipList)
      if (c->Alive && IsClass(c, kClassBoss) && c->State >= 5 && aim_ == Aim::Core)
        aimY = CorePos(c).y, best = 0;
    float wantY = best < 1e9f ? aimY : sy;
    float wantX = cx - 9.0f;
    if (aim_ == Aim::Still) wantX = shipStartX_, wantY = shipStartY_;
    // Steer clear of anything that hurts and comes near within half a second.
    if (dodge) {
      float pushY = 0.0f, pushX = 0.0f;
      for (const Chip* c : rec_->DrawChipList) {
        const int32_t a = Attr(c);
        if (!c->Alive || (a != tools::kAttrEnemy && a != tools::kAttrEnemyShot)) continue;
        auto it = last_.find({c, c->Serial});
        float vx = 0, vy = 0;
        if (it != last_.end()) vx = c->X() - it->second.first, vy = c->Y() - it->second.second;
        for (int t = 0; t <= 30; t += 5) {
          float px = c->X() + vx * float(t) - sx, py = c->Y() + vy * float(t) - sy;
          float r = (a == tools::kAttrEnemy ? 2.2f : 1.2f);
          if (px * px + py * py < r * r) {
            pushY += py > 0 ? -1.0f : 1.0f;
            pushX += px > 0 ? -0.5f : 0.5f;
            break;
          }
        }
      }
      if (pushY != 0.0f) wantY = sy + pushY * 3.0f;
      if (pushX != 0.0f) wantX = sx + pushX * 3.0f;
    }
    if (wantY > sy + 0.25f) keys_.SetKey(plat::kVkUp, true);
    if (wantY < sy - 0.25f) keys_.SetKey(plat::kVkDown, true);
    if (wantX > sx + 0.5f) keys_.SetKey(plat::kVkRight, true);
    if (wantX < sx - 0.5f) keys_.SetKey(plat::kVkLeft, true);
    // Fire: Z and X held; releasing them every so often restarts the repeat.
    // On the clock of stage play, so that the frames spent loading (which
    // vary with the machine's load) do not shift the pilot's schedule.
    ++playFrame_;
    const bool fire = (heldFire_ || playFrame_ % 40 != 0) && aim_ != Aim::Nothing;
    keys_.SetKey('Z', fire);
    keys_.SetKey('X', fire);
    // A new weapon every ten seconds.
    if (!heldFire_ && playFrame_ % 600 == 300) keys_.SetKey('C', true);
    last_.clear();
    for (const Chip* c : rec_->DrawChipList) last_[{c, c->Serial}] = {c->X(), c->Y()};
  }

  // Plays from the stage start until the game is back on the title menu (or
  // maxFrames); continues up to `continues` times, then ends.
  PlayLog Play(bool dodge, int continues, int maxFrames, bool keepAlive = false, int32_t untilStage = 99) {
    PlayLog log;
    int32_t shield = rec_->Shield, lives = rec_->Lives, stage = rec_->Stage;
    std::map<const Chip*, std::pair<int32_t, int32_t>> enemies;  // chip -> class, last hit points
    for (int i = 0; i < maxFrames && running_; ++i) {
      const int32_t state = game_->State;
      log.states.insert(state);
      // Topped up (not an extend); once the boss is in, only while
      // keepAliveBeforeBoss_ is not set.
      if (keepAlive && rec_->Lives < 1 && !(keepAliveBeforeBoss_ && log.bossSeen)) rec_->Lives = lives = 1;
      if (untouchableBeforeBoss_ && log.bossSeen) rec_->DebugWord = 0;
      if (state == kStagePlay && rec_->Stage >= untilStage) {
        log.stages.insert(rec_->Stage);
        break;
      }
      if (state == kStagePlay) {
        Pilot(dodge);
        log.stages.insert(rec_->Stage);
        if (rec_->Stage >= 1 && rec_->Stage <= 3) log.framesInStage[rec_->Stage]++;
      } else if (state == kContinueMenu) {
        keys_.ReleaseAll();
        if (log.continues < continues) {
          game_->ContinueItem = 0;
          ++log.continues;
        } else {
          game_->ContinueItem = 1;
        }
        Tap('Z');
        continue;
      } else if (state == kTitleMenu) {
        break;
      } else {
        keys_.ReleaseAll();
        // Ending, name entry and game over go on with a decide now and then.
        if (state >= 38 && frame_ % 120 == 0) keys_.SetKey('Z', true);
        if (state == 52) {
          game_->GridColumn = 15;
          game_->GridRow = 10;
          keys_.SetKey('Z', frame_ % 2 == 0);
        }
      }
      Frame();
      for (const Chip* c : rec_->DrawChipList)
        if (c->GetChara()) log.classes.insert(c->GetChara()->ClassIndex);
      if (state == kStagePlay) {
        if (rec_->Shield < shield) {
          ++log.hitsTaken, log.hitFrames.push_back(log.framesInStage[std::clamp(rec_->Stage, 0, 3)]);
          if (log.bossFrame0 >= 0) ++log.hitsInFight;
        }
        if (rec_->AltEnding && log.bossFrame0 >= 0 && log.bossDestroyedAt < 0)
          log.bossDestroyedAt = log.framesInStage[3] - log.bossFrame0;
        if (rec_->Lives < lives) ++log.livesLost;
        if (rec_->Lives > lives) ++log.extends;
        shield = rec_->Shield;
        lives = rec_->Lives;
        if (rec_->Stage != stage && stage >= 1 && stage <= 3) log.scoreAtStageEnd[stage] = rec_->Score;
        stage = rec_->Stage;
        log.bestScore = std::max(log.bestScore, rec_->Score);
        std::map<const Chip*, std::pair<int32_t, int32_t>> seen;
        for (const Chip* c : rec_->DrawChipList) {
          if (!c->GetChara()) continue;
          const int32_t cls = c->GetChara()->ClassIndex;
          if (cls == kClassBoss && c->Alive) {
            const int f = log.framesInStage[3];
            if (log.bossFrame0 < 0) log.bossFrame0 = f, log.scoreAtBoss = rec_->Score;
            if ((f - log.bossFrame0) % 300 == 0)
              log.bossGauge.push_back({f - log.bossFrame0, c->BossForm, c->HitPoints,
                                       c->BossForm == 1 ? c->BossGaugeA : c->BossGaugeB});
            if ((c->State == 43 || c->State == 44) && log.bossEscapedAt < 0) log.bossEscapedAt = f - log.bossFrame0;
            if (c->BossForm == 2 && log.bossEscapedAt < 0 && log.bossSecondFormAt < 0) {
              log.bossSecondFormAt = f - log.bossFrame0;
              if (holdFireInSecondForm_) aim_ = Aim::Nothing;
            }
          }
          if (cls == kClassBoss) {
            log.bossSeen = true, log.bossStates[c->State]++;
            if (c->State >= 5 && c->State < 43) log.bossLowest = std::min(log.bossLowest, c->HitPoints + 10000 * (2 - c->BossForm));
          }
          if (cls == kClassWarning) log.warningSeen = true;
          if (c->Alive && cls >= 20 && cls <= 30) seen[c] = {cls, c->HitPoints};
          else if (!c->Alive && cls >= 20 && cls <= 30 && c->HitPoints <= 0) log.destroyed[cls]++;
        }
        (void)enemies;
        if (keys_.KeyDown('X')) log.weaponsFired.push_back(rec_->Weapon);
      }
      if (state != kStagePlay && game_->State == kStagePlay) shield = rec_->Shield, lives = rec_->Lives;
    }
    return log;
  }

  std::string root_, oldCwd_;
  std::vector<plat::DisplayModeInfo> modes_;
  plat::RecordingMsgBoxSink box_;
  plat::FakeInput keys_;
  StepClock clock_;
  Game_Main* game_ = nullptr;
  PlayRecord* rec_ = nullptr;
  bool running_ = true;
  bool keepAliveBeforeBoss_ = false;  // Play's keepAlive ends when the boss shows
  bool untouchableBeforeBoss_ = false;  // the debug mode ends when the boss shows
  bool holdFireInSecondForm_ = false;  // Aim::Nothing from the boss's form change on
  bool heldFire_ = false;  // Z and X held throughout, the weapon never changed
  Aim aim_ = Aim::Core;
  bool shipStarted_ = false;  // where the ship came in, for Aim::Still
  float shipStartX_ = 0, shipStartY_ = 0;
  long frame_ = 0;
  long playFrame_ = 0;  // frames the pilot flew
  // Last frame's positions. Keyed with the serial too: a new chip can take a
  // dead one's address, and which address comes back depends on the
  // loader threads' timing.
  std::map<std::pair<const Chip*, uint32_t>, std::pair<float, float>> last_;
};

// The whole real demo, once (lives topped up so the pilot sees it all):
// every stage, the boss, an ending and back to the title, with every actor
// class at work on the way.
TEST_F(DemoPlay, RealDemoPlaysThroughEveryClass) {
  ASSERT_TRUE(Start({}));
  PlayLog opening;
  ASSERT_TRUE(StartGame(1, &opening));
  PlayLog log = Play(true, 0, 60 * 60 * 12, true);
  log.classes.insert(opening.classes.begin(), opening.classes.end());
  EXPECT_EQ(game_->State, kTitleMenu);
  EXPECT_EQ(log.stages, (std::set<int32_t>{1, 2, 3}));
  EXPECT_TRUE(log.bossSeen);
  EXPECT_TRUE(log.warningSeen);
  EXPECT_TRUE(log.states.count(38) || log.states.count(40)) << "no ending";
  for (int32_t cls = 0; cls <= 44; ++cls)
    EXPECT_TRUE(log.classes.count(cls)) << "class " << cls << " never in play";
  for (int32_t cls = 20; cls <= 30; ++cls) EXPECT_GT(log.destroyed[cls], 0) << "no enemy of class " << cls << " shot down";
  std::set<int32_t> weapons(log.weaponsFired.begin(), log.weaponsFired.end());
  EXPECT_EQ(weapons, (std::set<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_GT(log.scoreAtStageEnd[1], 0);
  EXPECT_GT(log.scoreAtStageEnd[2], log.scoreAtStageEnd[1]);
  EXPECT_TRUE(box_.Entries().empty());
  for (const auto& [st, n] : log.bossStates) printf("boss state %d: %d frames\n", st, n);
  printf("hits %d, lives lost %d, boss lowest %d\n", log.hitsTaken, log.livesLost, log.bossLowest);
  for (int s = 1; s <= 3; ++s) printf("stage %d: %d frames, score %d\n", s, log.framesInStage[s], log.scoreAtStageEnd[s]);
}

}  // namespace
namespace {

// Balance on Normal: a pilot that only aims and shoots loses ships in
// stage 1 (a first try rarely clears it); one that also steers clear of
// bullets clears it, at most one ship down.
TEST_F(DemoPlay, Stage1NeedsDodging) {
  ASSERT_TRUE(Start({}));
  ASSERT_TRUE(StartGame(1));
  PlayLog log = Play(false, 0, 60 * 100);
  EXPECT_GE(log.livesLost, 2) << log.hitsTaken << " hits";
  EXPECT_GT(log.bestScore, 5000);
}

// A first game on Normal that reaches the boss and loses to it (a pilot
// that dodges, kept flying up to the boss however many ships it loses, no
// continue) scores onto the default table: the name entry follows, with
// one extra ship or two on the way.
TEST_F(DemoPlay, FirstGameThatLosesToTheBossRanks) {
  ASSERT_TRUE(Start({}));
  ASSERT_TRUE(StartGame(1));
  keepAliveBeforeBoss_ = true;
  PlayLog log = Play(true, 0, 60 * 600, true);
  ASSERT_TRUE(log.bossSeen);
  ASSERT_GT(log.bossLowest, 0) << "the boss fell: not a lost game";
  const int32_t score = log.bestScore;
  EXPECT_GE(score, 100000);
  EXPECT_TRUE(log.states.count(49)) << score << " did not reach the table";
  EXPECT_GE(log.extends, 1);
  EXPECT_LE(log.extends, 2);
  bool saved = false;
  for (const ScoreEntry& e : rec_->Ranking) saved = saved || e.Score == score;
  EXPECT_TRUE(saved);
}

TEST_F(DemoPlay, Stage1ClearsWithDodging) {
  ASSERT_TRUE(Start({}));
  ASSERT_TRUE(StartGame(1));
  PlayLog log = Play(true, 0, 60 * 300, false, 2);
  EXPECT_LE(log.livesLost, 1) << log.hitsTaken << " hits";
  EXPECT_TRUE(log.stages.count(2)) << "stage 1 not cleared";
}

}  // namespace

namespace {
// Z cuts the opening short like the other decide keys, though the simple
// ship flying in it fires on Z and reads the key every frame.
TEST_F(DemoPlay, ZCutsTheOpeningWhileItsShipFiresOnZ) {
  ASSERT_TRUE(Start({}));
  ASSERT_TRUE(RunUntil(5, 30000));
  for (int i = 0; i < 120; ++i) Frame();
  ASSERT_EQ(game_->State, 5);
  bool shipSeen = false;
  for (const Chip* c : rec_->DrawChipList) shipSeen = shipSeen || IsClass(c, kClassSimpleShip);
  ASSERT_TRUE(shipSeen);
  Tap('Z');
  EXPECT_EQ(game_->State, 6) << "the opening went on";
}

// A stage takes the same frames to load however slow the loader threads
// are: stage 1 loads a second time with the sprite, model and motion
// loaders first busy reading a large file each, and its play starts as
// many frames after the decide as the first time.
TEST_F(DemoPlay, StageLoadTakesTheSameFramesWithSlowLoaders) {
  tools::DemoOptions opts;
  opts.test = true;
  ASSERT_TRUE(Start(opts));
  const std::string hog = root_ + "/hog.bin";
  {
    FILE* f = fopen(hog.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(ftruncate(fileno(f), 48 << 20), 0);  // sparse: no disk to speak of
    fclose(f);
  }
  ASSERT_TRUE(RunUntil(5, 30000));
  Tap('Z');
  auto framesToPlay = [&](bool slowLoaders) -> long {
    if (!RunUntil(kTitleMenu, 30000)) return -1;
    Frame();  // the menu reads the keys once before the press
    game_->TitleItem = 0;
    const long from = frame_;
    Tap('Z');
    if (!RunUntil(30, 3000)) return -2;
    std::vector<File_Request*> hogs;
    if (slowLoaders)
      for (int channel = 1; channel <= 3; ++channel) hogs.push_back(GetFileManager()->Request(channel, "hog.bin"));
    const bool played = RunUntil(kStagePlay, 30000);
    for (File_Request* r : hogs) {
      EXPECT_TRUE(File_WaitDone(r));
      EXPECT_EQ(r->size, 48u << 20);
      r->Delete();
    }
    return played ? frame_ - from : -3;
  };
  const long first = framesToPlay(false);
  ASSERT_GT(first, 0);
  Tap(plat::kVkEscape);
  ASSERT_EQ(game_->State, 35);
  Tap(plat::kVkDown);
  Tap('Z');
  EXPECT_EQ(framesToPlay(true), first);
}

// A probe for tuning, not a check: prints what a pilot met
// (BOT_LEVEL difficulty, BOT_DODGE to dodge, BOT_SECONDS of play, BOT_AIM
// as the boss probe's).
TEST_F(DemoPlay, DISABLED_BalanceProbe) {
  tools::DemoOptions opts;
  opts.test = getenv("BOT_TEST") != nullptr;
  ASSERT_TRUE(Start(opts));
  ASSERT_TRUE(StartGame(getenv("BOT_LEVEL") ? atoi(getenv("BOT_LEVEL")) : 1));
  if (getenv("BOT_AIM")) aim_ = Aim(atoi(getenv("BOT_AIM")));
  PlayLog log = Play(getenv("BOT_DODGE") != nullptr, 0, 60 * (getenv("BOT_SECONDS") ? atoi(getenv("BOT_SECONDS")) : 100));
  printf("hits %d lives lost %d score %d stages %zu continues %d\n", log.hitsTaken, log.livesLost, log.bestScore,
         log.stages.size(), log.continues);
  for (int f : log.hitFrames) printf("%.1fs ", float(f) / 60.0f);
  printf("\nstates: ");
  for (int s : log.states) printf("%d ", s);
  printf("\n");
}
}  // namespace

namespace {
// A probe for tuning the boss fight: stage 3 from its start (BOT_LEVEL
// difficulty, BOT_AIM 0 core, 1 the other enemies, 2 nothing but firing,
// 3 nothing, 4 the starting place; BOT_SKEW frames the pilot's schedule
// starts on; BOT_NODODGE, BOT_UNTOUCHABLE for the debug mode's ship).
TEST_F(DemoPlay, DISABLED_BossProbe) {
  ASSERT_TRUE(Start({}));
  ASSERT_TRUE(StartGameAtStage3(getenv("BOT_LEVEL") ? atoi(getenv("BOT_LEVEL")) : 1));
  aim_ = Aim(getenv("BOT_AIM") ? atoi(getenv("BOT_AIM")) : 0);
  playFrame_ = getenv("BOT_SKEW") ? atoi(getenv("BOT_SKEW")) : 0;
  if (getenv("BOT_UNTOUCHABLE")) rec_->DebugWord = PlayRecord::kDebugWordOn;
  PlayLog log = Play(getenv("BOT_NODODGE") == nullptr, 0, 60 * 300, true);
  PrintFight(log);
  printf("state %d hits %d lives lost %d score %d\n", game_->State, log.hitsTaken, log.livesLost, log.bestScore);
  for (const auto& [st, n] : log.bossStates) printf("boss state %d: %d frames\n", st, n);
}
}  // namespace

namespace {
// The real boss fight on Normal, from the start of stage 3 of a game: a
// pilot that keeps level with the core and fires the shot and every weapon
// in turn, steering clear of what comes at it (and taking hits) as the stage
// pilots do, beats the first form in well under its two cycles (about 20 s)
// and the second in well under its four (about 40 s), and the destroyed
// ending follows with the boss's 200,000 points; the gauge goes down in
// every 10 s of the fight.
TEST_F(DemoPlay, RealBossFallsToAPilotThatKeepsItsFireOnTheCore) {
  ASSERT_TRUE(Start({}));
  ASSERT_TRUE(StartGameAtStage3(1));
  PlayLog log = Play(true, 0, 60 * 400, true);
  PrintFight(log);
  ASSERT_GE(log.bossFrame0, 0) << "no boss";
  EXPECT_LT(log.bossEscapedAt, 0) << "it got away";
  ASSERT_GE(log.bossSecondFormAt, 0) << "the first form was not beaten";
  EXPECT_LE(log.bossSecondFormAt, 60 * 19);
  ASSERT_GE(log.bossDestroyedAt, 0) << "the second form was not beaten";
  EXPECT_LE(log.bossDestroyedAt - log.bossSecondFormAt, 60 * 36);
  EXPECT_GT(log.hitsInFight, 0) << "a fight without a hit says little";
  // What is left of both forms, sampled every 5 s.
  std::vector<int32_t> left;
  for (const PlayLog::Gauge& g : log.bossGauge)
    if (g.frame <= log.bossDestroyedAt) left.push_back(g.hitPoints + (g.form == 1 ? 240 : 0));
  ASSERT_GE(left.size(), 4u);
  EXPECT_EQ(left[0], 200 + 240);
  for (size_t i = 1; i < left.size(); ++i) EXPECT_LE(left[i], left[i - 1]) << i * 5 << " s";
  for (size_t i = 2; i < left.size(); ++i) EXPECT_LT(left[i], left[i - 2]) << "no progress by " << i * 5 << " s";
  EXPECT_EQ(rec_->AltEnding, 1);
  EXPECT_GE(log.bestScore - log.scoreAtBoss, 200000) << "no prize";
  EXPECT_TRUE(log.states.count(38)) << "no ending";
  EXPECT_EQ(game_->State, kTitleMenu);
}

// The same fight with pilots that do not aim: one that steers clear and
// fires every weapon in turn at whatever height it is, and one that only
// steers clear. The boss leaves at the end of the first form's cycles and
// the game ends with the other ending.
class DemoBossUnaimed : public DemoPlay, public ::testing::WithParamInterface<int> {};

TEST_P(DemoBossUnaimed, RealBossGetsAway) {
  ASSERT_TRUE(Start({}));
  ASSERT_TRUE(StartGameAtStage3(1));
  aim_ = GetParam() == 0 ? Aim::Spray : Aim::Nothing;
  PlayLog log = Play(true, 0, 60 * 400, true);
  PrintFight(log);
  ASSERT_GE(log.bossFrame0, 0) << "no boss";
  EXPECT_LT(log.bossDestroyedAt, 0);
  EXPECT_LT(log.bossSecondFormAt, 0);
  EXPECT_GE(log.bossEscapedAt, 60 * 18);
  EXPECT_LE(log.bossEscapedAt, 60 * 26);
  EXPECT_EQ(rec_->AltEnding, 0);
  EXPECT_TRUE(log.states.count(38)) << "no ending";
}

INSTANTIATE_TEST_SUITE_P(Pilots, DemoBossUnaimed, ::testing::Values(0, 1));

// The second form runs out its cycles too: a pilot that keeps level with
// the core and fires, never steering clear (the debug mode's ship takes no
// hits), beats the first form, then holds its fire.
// The boss leaves at the end of the second form's cycles, about 40 s after
// the form change, and the game ends with the other ending.
TEST_F(DemoPlay, RealBossSecondFormGetsAwayWhenItsGaugeIsLeft) {
  ASSERT_TRUE(Start({}));
  ASSERT_TRUE(StartGameAtStage3(1));
  rec_->DebugWord = PlayRecord::kDebugWordOn;
  holdFireInSecondForm_ = true;
  PlayLog log = Play(false, 0, 60 * 400);
  PrintFight(log);
  ASSERT_GE(log.bossFrame0, 0) << "no boss";
  ASSERT_GE(log.bossSecondFormAt, 0) << "the first form was not beaten";
  EXPECT_LT(log.bossDestroyedAt, 0) << "destroyed";
  ASSERT_GE(log.bossEscapedAt, 0) << "it did not get away";
  const int inSecondForm = log.bossEscapedAt - log.bossSecondFormAt;
  printf("form change to escape: %.2f s\n", inSecondForm / 60.0);
  EXPECT_GE(inSecondForm, 60 * 34);
  EXPECT_LE(inSecondForm, 60 * 46);
  // Held fire leaves the second form's gauge about full up to its escape.
  for (const PlayLog::Gauge& g : log.bossGauge)
    if (g.form == 2 && g.frame < log.bossEscapedAt) {
      EXPECT_GE(g.hitPoints, g.full * 3 / 4) << g.frame / 60 << " s";
    }
  EXPECT_EQ(rec_->AltEnding, 0);
  EXPECT_TRUE(log.states.count(38)) << "no ending";
  EXPECT_EQ(game_->State, kTitleMenu);
}

// Aim is not what decides the fight: a pilot that keeps the place where the
// ship came in (the core is about level with it while the boss holds its
// place) and fires every weapon in turn, never steering clear, destroys
// the boss on every difficulty when the ship takes no hits (the debug
// mode), in a window of seconds from its first frame in view. The same
// pilot taking its hits from the boss's arrival on loses all three ships
// before the boss falls: its volleys have to be dodged.
struct StillFight {
  int32_t difficulty;
  bool untouchable;
  int fromS, toS;  // destroyed within, when untouchable
};

class DemoBossStill : public DemoPlay, public ::testing::WithParamInterface<StillFight> {};

TEST_P(DemoBossStill, RealBossFallsToFireFromTheStartingPlaceUnlessTheShipIsHit) {
  const StillFight& p = GetParam();
  ASSERT_TRUE(Start({}));
  ASSERT_TRUE(StartGameAtStage3(p.difficulty));
  aim_ = Aim::Still;
  rec_->DebugWord = PlayRecord::kDebugWordOn;
  untouchableBeforeBoss_ = !p.untouchable;
  const int32_t reserve = rec_->Lives;
  PlayLog log = Play(false, 0, 60 * 400);
  PrintFight(log);
  ASSERT_GE(log.bossFrame0, 0) << "no boss";
  EXPECT_LT(log.bossEscapedAt, 0) << "it got away";
  if (p.untouchable) {
    ASSERT_GE(log.bossDestroyedAt, 0) << "not destroyed";
    EXPECT_GE(log.bossDestroyedAt, 60 * p.fromS);
    EXPECT_LE(log.bossDestroyedAt, 60 * p.toS);
    EXPECT_EQ(log.livesLost, 0);
    EXPECT_EQ(rec_->AltEnding, 1);
  } else {
    // Where the fight ends turns on the last few points of the gauge, so
    // what is pinned is what the hits cost: every ship in reserve.
    printf("still pilot taking hits: %d hits in the fight, %d of %d ships lost\n", log.hitsInFight, log.livesLost,
           reserve);
    EXPECT_GE(log.hitsInFight, 8);
    EXPECT_EQ(log.livesLost, reserve) << "a ship that never dodges keeps ships in reserve";
  }
  EXPECT_EQ(game_->State, kTitleMenu);
}

INSTANTIATE_TEST_SUITE_P(Pilots, DemoBossStill,
                         ::testing::Values(StillFight{0, true, 12, 20}, StillFight{1, true, 24, 32},
                                           StillFight{2, true, 42, 54}, StillFight{1, false, 0, 0}));
}  // namespace

namespace {
// The boss's first form at frame steps other than 17 ms, against a ship held
// where it came in (the debug mode's ship, never hit) with Z and X held and
// its weapon kept. Hits are found once a frame between the spheres where
// they are then; what a shot did between two frames is worked out here from
// its sphere and its target's at the two frames, both taken to move
// straight between them.
class DemoFrameSteps : public DemoPlay {
 protected:
  // The ship's shots of one chara fired while the core could be hurt.
  struct Shots {
    int fired = 0;
    int hits = 0, points = 0;  // shots that took points off the gauge, and the points
    int uncounted = 0;         // touched the core, but on frames that took another shot
    int passed = 0;            // crossed the core between two frames, touching it at none
  };
  struct Fight {
    long ms = 0;        // game time of the first form, from the boss's first frame in view
    long hurtMs = 0;    // of that, while its core could be hurt
    bool emptied = false;
    int32_t left = -1, full = 0;  // its gauge when the form ended (-1: it did not)
    std::map<std::string, Shots> shots;  // by chara name: "bolt" is Z's
    // The enemies' bullets that met the ship from the stage's start: those
    // that touched it on a frame, and those that only crossed it between frames.
    int bulletsTouched = 0, bulletsPassed = 0;
    float shipYMin = 1e9f, shipYMax = -1e9f;  // while the core could be hurt
  };

  struct Ball {
    float c[3], r;
  };
  // Whether two spheres moving straight from *0 to *1 over the same time
  // overlap at some moment of it.
  static bool Crosses(const Ball& a0, const Ball& a1, const Ball& b0, const Ball& b1) {
    float p[3], d[3], pd = 0, dd = 0;
    for (int i = 0; i < 3; ++i) {
      p[i] = a0.c[i] - b0.c[i];
      d[i] = (a1.c[i] - b1.c[i]) - p[i];
      pd += p[i] * d[i];
      dd += d[i] * d[i];
    }
    const float t = dd > 0 ? std::clamp(-pd / dd, 0.0f, 1.0f) : 0.0f;
    float m = 0;
    for (int i = 0; i < 3; ++i) m += (p[i] + t * d[i]) * (p[i] + t * d[i]);
    const float r = std::max(a0.r, a1.r) + std::max(b0.r, b1.r);
    return m < r * r;
  }

  // Stage 3 from its start at the given steps (taken in turn), until the
  // boss's first form ends or maxS seconds of game time have passed.
  Fight FirstForm(std::vector<uint32_t> steps, int maxS) {
    Fight f;
    aim_ = Aim::Still;
    heldFire_ = true;
    rec_->DebugWord = PlayRecord::kDebugWordOn;
    clock_.SetSteps(std::move(steps));
    struct Shot {
      Shots* kind = nullptr;  // null: an enemy bullet, or fired while the core could not be hurt
      bool bullet = false, touched = false, crossed = false, counted = false;
      Ball at{}, target{};  // its sphere and the core's (or the ship's) at the last check
      bool targetSeen = false;
      long seen = -1;  // the frame of the last check it was in
    };
    std::map<std::pair<const Chip*, uint32_t>, Shot> shots;
    auto settle = [&](const Shot& s) {
      if (s.bullet) {
        f.bulletsTouched += s.touched;
        f.bulletsPassed += !s.touched && s.crossed;
      } else if (s.kind && !s.counted) {
        s.kind->uncounted += s.touched;
        s.kind->passed += !s.touched && s.crossed;
      }
    };
    const HitCheckWork* work = GetHitCheckWork();
    long t = 0, bossFrom = -1, hurtFrom = -1;
    int32_t lastHp = 0;
    for (long n = 0; t < maxS * 1000L && running_ && game_->State == kStagePlay; ++n) {
      Pilot(false);
      t += clock_.NextStep();
      Frame();
      if (game_->State != kStagePlay) break;
      const Chip *boss = nullptr, *ship = nullptr;
      for (const Chip* c : rec_->DrawChipList) {
        if (c->Alive && IsClass(c, kClassBoss)) boss = c;
        if (c->Alive && IsClass(c, kClassPlayer)) ship = c;
      }
      if (boss && bossFrom < 0) bossFrom = t;
      const bool hurtable = boss && boss->BossForm == 1 && boss->State >= 5 && boss->State < 43;
      if (hurtable && hurtFrom < 0) hurtFrom = t, f.full = lastHp = boss->BossGaugeA;
      if (hurtable && ship) f.shipYMin = std::min(f.shipYMin, ship->Y()), f.shipYMax = std::max(f.shipYMax, ship->Y());
      // This frame's check: the core (bone 2), the ship's largest sphere.
      std::optional<Ball> core, shipBall;
      for (int32_t i = 0; i < work->SphereCount; ++i) {
        const HitSphere& h = work->Spheres[i];
        const Ball b{{h.X, h.Y, h.Z}, h.R};
        if (h.Chip_ == boss && h.Bone == 2) core = b;
        if (h.Chip_ == ship && (!shipBall || b.r > shipBall->r)) shipBall = b;
      }
      for (int32_t i = 0; i < work->SphereCount; ++i) {
        const HitSphere& h = work->Spheres[i];
        const int32_t a = Attr(h.Chip_);
        if (a != tools::kAttrPlayerShot && a != tools::kAttrEnemyShot) continue;
        const Ball b{{h.X, h.Y, h.Z}, h.R};
        auto [it, fresh] = shots.try_emplace({h.Chip_, h.Chip_->Serial});
        Shot& s = it->second;
        if (fresh) {
          s.bullet = a == tools::kAttrEnemyShot;
          if (!s.bullet && hurtable) s.kind = &f.shots[h.Chip_->GetChara()->Name], ++s.kind->fired;
        }
        const std::optional<Ball>& target = s.bullet ? shipBall : core;
        if (target) {
          if (IsSphereHit(b.c, target->c, b.r, target->r))
            s.touched = true;
          else if (s.seen == n - 1 && s.targetSeen && Crosses(s.at, b, s.target, *target))
            s.crossed = true;
          s.target = *target;
        }
        s.targetSeen = target.has_value();
        s.at = b;
        s.seen = n;
      }
      // The shot that took points off the gauge this frame, if one did.
      if (boss && hurtFrom >= 0) {
        const bool done = boss->BossForm == 2 || boss->State >= 43;
        const int32_t hp = done ? 0 : boss->HitPoints;
        if (hp < lastHp && boss->State < 43)
          for (auto& [key, s] : shots)
            if (key.second == boss->LastAttacker && s.kind && !s.counted)
              s.counted = true, ++s.kind->hits, s.kind->points += lastHp - hp;
        if (done) {
          f.emptied = boss->BossForm == 2;
          f.left = f.emptied ? 0 : lastHp;
          f.ms = t - bossFrom;
          f.hurtMs = t - hurtFrom;
          break;
        }
        lastHp = hp;
      }
      for (auto it = shots.begin(); it != shots.end();) {
        if (it->second.seen == n) {
          ++it;
          continue;
        }
        settle(it->second);
        it = shots.erase(it);
      }
    }
    for (const auto& [key, s] : shots) settle(s);
    return f;
  }

  static void Print(const std::string& what, const Fight& f) {
    printf("%s: first form %s after %.1f s (%.1f s with its core open), %d of %d left; ship between y %.2f and %.2f\n",
           what.c_str(), f.emptied ? "emptied" : f.left >= 0 ? "escaped" : "still there", f.ms / 1000.0,
           f.hurtMs / 1000.0, f.left, f.full, f.shipYMin, f.shipYMax);
    for (const auto& [name, s] : f.shots)
      printf("  %-11s %4d fired (%.2f a second), %4d hit for %4d points (%.2f points a shot), %3d touched on a frame"
             " that took another, %3d passed through\n",
             name.c_str(), s.fired, s.fired * 1000.0 / std::max(1L, f.hurtMs), s.hits, s.points,
             s.fired ? double(s.points) / s.fired : 0.0, s.uncounted, s.passed);
    const int met = f.bulletsTouched + f.bulletsPassed;
    printf("  enemy bullets that met the ship: %d, of them %d passed through it between frames (%.2f)\n", met,
           f.bulletsPassed, met ? double(f.bulletsPassed) / met : 0.0);
  }
};

// A probe for the README's figures, not a check. BOT_STEPS: frame steps in
// ms, a comma list taken in turn ("17" unless given), "u:LO-HI" for steps
// drawn evenly from LO to HI, or "r:A,B,..." for each step drawn from the
// list (both by a fixed generator of their own, BOT_SEED); BOT_WEAPON the
// weapon (0, the 5-WAY, unless given); BOT_DRAWS draws taken from the
// actors' generator first (another play of the boss's moves); BOT_LEVEL.
TEST_F(DemoFrameSteps, DISABLED_FirstFormProbe) {
  const std::string spec = getenv("BOT_STEPS") ? getenv("BOT_STEPS") : "17";
  uint32_t x = getenv("BOT_SEED") ? uint32_t(atoi(getenv("BOT_SEED"))) : 12345u;
  auto draw = [&x](uint32_t n) {
    x = x * 1664525u + 1013904223u;
    return (x >> 8) % n;
  };
  std::vector<uint32_t> list, steps;
  unsigned lo = 0, hi = 0;
  const bool even = sscanf(spec.c_str(), "u:%u-%u", &lo, &hi) == 2;
  const bool pick = spec.rfind("r:", 0) == 0;
  for (const char* p = spec.c_str() + (pick ? 2 : 0); !even && *p;) {
    char* end;
    list.push_back(uint32_t(strtoul(p, &end, 10)));
    p = *end ? end + 1 : end;
  }
  ASSERT_TRUE(even ? lo > 0 && lo <= hi : !list.empty() && list.front() > 0) << "BOT_STEPS=" << spec;
  for (int i = 0; i < 8192 && (even || pick); ++i)
    steps.push_back(even ? lo + draw(hi - lo + 1) : list[draw(uint32_t(list.size()))]);
  if (!even && !pick) steps = list;
  ASSERT_TRUE(Start({}));
  ASSERT_TRUE(StartGameAtStage3(getenv("BOT_LEVEL") ? atoi(getenv("BOT_LEVEL")) : 1));
  for (int i = getenv("BOT_DRAWS") ? atoi(getenv("BOT_DRAWS")) : 0; i > 0; --i) Rand_U32();
  if (getenv("BOT_WEAPON")) rec_->Weapon = atoi(getenv("BOT_WEAPON"));
  Print(spec, FirstForm(steps, 400));
}

// At a steady 10 frames a second the first form stays longer, the ship
// fires less often and some of its shots pass through the core between
// frames; held where it came in, Z and X held with the WINDER, it still
// empties the form before it escapes.
TEST_F(DemoFrameSteps, StillShipWithTheWinderEmptiesTheFirstFormAtTenFramesASecond) {
  ASSERT_TRUE(Start({}));
  ASSERT_TRUE(StartGameAtStage3(1));
  rec_->Weapon = 1;  // the WINDER
  const Fight f = FirstForm({100}, 400);
  Print("steps of 100 ms, the WINDER", f);
  EXPECT_NEAR(game_->m_FrameTimer->m_AverageRate, 10.0f, 0.5f);
  ASSERT_GE(f.left, 0) << "the first form did not end";
  EXPECT_TRUE(f.emptied) << "it got away with " << f.left << " of " << f.full;
  EXPECT_EQ(f.shipYMin, f.shipYMax) << "the ship did not hold its height";
  const auto winder = f.shots.find("winder");
  ASSERT_NE(winder, f.shots.end()) << "no WINDER fired";
  EXPECT_GT(winder->second.points, 0);
}
}  // namespace

namespace {
// First games reach the high-score table on what they shoot down: one that
// clears stage 1 with over 100000 (its pilot aiming and steering clear of
// bullets there) and then loses in stage 2 (the ship left to drift there,
// neither firing nor steering; no continue) goes to the name entry with its
// stage 1 score, on Normal and on Easy, and the score is saved in the table.
class DemoFirstGame : public DemoPlay, public ::testing::WithParamInterface<int32_t> {};

TEST_P(DemoFirstGame, ClearingStage1ReachesTheNameEntry) {
  ASSERT_TRUE(Start({}));
  ASSERT_TRUE(StartGame(GetParam()));
  PlayLog one = Play(true, 0, 60 * 300, false, 2);
  ASSERT_TRUE(one.stages.count(2)) << "stage 1 not cleared";
  const int32_t atClear = rec_->Score;
  aim_ = Aim::Nothing;
  PlayLog two = Play(false, 0, 60 * 300);
  const int32_t score = two.bestScore;
  printf("stage 1 cleared with %d, the game ended in stage 2 with %d (%d extends)\n", atClear, score,
         one.extends + two.extends);
  EXPECT_EQ(two.stages, (std::set<int32_t>{2})) << "not lost in stage 2";
  EXPECT_GE(atClear, 100000);
  EXPECT_TRUE(two.states.count(49)) << score << " did not reach the table";
  bool saved = false;
  for (const ScoreEntry& e : rec_->Ranking) saved = saved || e.Score == score;
  EXPECT_TRUE(saved);
}

INSTANTIATE_TEST_SUITE_P(Levels, DemoFirstGame, ::testing::Values(1, 0));
}  // namespace

namespace {
// Every stage shows its own loading picture while it loads, practice
// included: drawn in the back layer over the whole picture (the smallest
// size here), under the blinking "NowLoading..."; then, in play, its help
// card, over its sky drawn first.
TEST_F(DemoPlay, EveryPracticeStageShowsItsLoadingPictureAndHelpCard) {
  tools::DemoOptions opts;
  opts.test = true;
  ASSERT_TRUE(Start(opts));
  ASSERT_TRUE(RunUntil(5, 30000));
  Tap('Z');
  ASSERT_TRUE(RunUntil(kTitleMenu, 30000));
  gpu::Sprite* batch = game_->m_SpriteMgr->m_Sprite;
  // OPTIONS from the title; a title that went back to the logo and the
  // opening (idle for 35 s of the clock here) is waited for again.
  auto openOptions = [&] {
    for (int tries = 0; tries < 3 && running_; ++tries) {
      for (int i = 0; i < 30000 && running_ && game_->State != kTitleMenu; ++i) game_->State == 5 ? Tap('Z') : Frame();
      Frame();  // the menu reads the keys once before the press
      game_->TitleItem = 1;
      Tap('Z');
      if (RunUntil(16, 3000)) return true;
    }
    return false;
  };
  for (int32_t stage = 1; stage <= 3; ++stage) {
    SCOPED_TRACE(stage);
    ASSERT_TRUE(openOptions()) << game_->State;
    Tap(plat::kVkUp);  // wraps to EXIT
    Tap(plat::kVkUp);  // PRACTICE
    for (int32_t i = 1; i < stage; ++i) Tap(plat::kVkRight);
    ASSERT_EQ(game_->State, 20);
    Tap('Z');
    ASSERT_TRUE(RunUntil(32, 30000));
    const DX9_CSprite* picture = game_->m_SpriteMgr->GetSprite(game_->IntermissionSprite);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->m_SetName, "loading" + std::to_string(stage) + ".psd");
    int shown = 0;
    while (game_->State == 32 && running_) {
      batch->ClearBatches();
      Frame();
      for (const auto& b : batch->Batches())
        for (const auto& d : b.draws) {
          if (!picture->m_Texture || d.texture != picture->m_Texture) continue;
          const plat::Vec2 a = gpu::SpritePoint(d, 0, 0), z = gpu::SpritePoint(d, 1280, 720);
          shown += std::fabs(a.x) < 0.5f && std::fabs(a.y) < 0.5f && std::fabs(z.x - 640) < 0.5f &&
                   std::fabs(z.y - 360) < 0.5f;
        }
    }
    EXPECT_GT(shown, 0) << "no loading picture";
    ASSERT_TRUE(RunUntil(kStagePlay, 30000));
    EXPECT_EQ(rec_->Stage, stage);

    // Its help card, drawn whole from its first seconds for long enough to
    // read (game time: the frame rate here is whatever the machine gives),
    // above the panel along the bottom.
    const int32_t cardId = game_->m_SpriteMgr->FindSpriteDef("card" + std::to_string(stage) + ".psd", "card");
    const DX9_CSprite* card = game_->m_SpriteMgr->GetSprite(cardId);
    ASSERT_NE(card, nullptr);
    float full = 0, played = 0;
    bool above = true;
    int skyFirst = 0, frames = 0;
    while (game_->State == kStagePlay && running_ && played < 12.0f) {
      batch->ClearBatches();
      Frame();
      played += game_->m_FrameTimer->SpeedFactor() / 60.0f;
      // The sky is the frame's first chara, whatever flies in front of it:
      // nothing blends over a backdrop not yet drawn, and the GL device
      // can keep the sky's pixels from one frame to the next.
      const DX9_CCharaMgr* charas = game_->m_CharaMgr;
      const DX9_CChara* first = charas->ReqCount > 0 ? charas->Reqs[0].Chara : nullptr;
      skyFirst += first && first->Name == "bg_sky";
      ++frames;
      const auto& req = game_->m_SpriteMgr->m_Req;
      for (int32_t k = 0; k < req.Count(); ++k)
        if (req[k].id == cardId && (req[k].colour >> 24) == 0xFF && played < 10.0f)
          full += game_->m_FrameTimer->SpeedFactor() / 60.0f;
      for (const auto& b : batch->Batches())
        for (const auto& d : b.draws)
          if (card->m_Texture && d.texture == card->m_Texture)
            above = above && gpu::SpritePoint(d, float(card->m_Src.right), float(card->m_Src.bottom)).y <=
                                 float(tools::kHudBarY) * 0.5f;
    }
    EXPECT_GE(full, 8.0f) << "card shown whole for " << full << " s";
    EXPECT_TRUE(above);
    EXPECT_EQ(skyFirst, frames);
    Tap(plat::kVkEscape);
    ASSERT_EQ(game_->State, 35);
    Tap(plat::kVkDown);
    Tap('Z');
    ASSERT_TRUE(RunUntil(kTitleMenu, 30000));
  }
}
}  // namespace

namespace {
// The ending shows the score the game ended with, from its first frames:
// the final score's plate and the number right-aligned in it, digit for
// digit, at every picture size. Over the destroyed ending the wreck's
// bursts stay clear of the words and of the score.
class DemoEnding : public DemoPlay, public ::testing::WithParamInterface<int32_t> {};

TEST_P(DemoEnding, FinalScoreShownAndTheWreckClearOfIt) {
  const int32_t kW[] = {1280, 960, 800, 640}, kH[] = {720, 540, 450, 360};
  const float w = float(kW[GetParam()]), h = float(kH[GetParam()]);
  const float sx = w / 1280.0f, sy = h / 720.0f;
  tools::DemoOptions opts;
  opts.test = true;
  ASSERT_TRUE(Start(opts, GetParam()));
  ASSERT_TRUE(RunUntil(5, 30000));
  Tap('Z');
  ASSERT_TRUE(RunUntil(kTitleMenu, 30000));
  // As the last stage's clear leaves it, the boss destroyed.
  rec_->Score = 1234560;
  rec_->Stage = 7;
  rec_->AltEnding = 1;
  game_->State = 38;
  ASSERT_TRUE(RunUntil(41, 30000));
  for (int i = 0; i < 90; ++i) Frame();
  ASSERT_EQ(game_->State, 41);

  DX9_CSpriteMgr* sprites = game_->m_SpriteMgr;
  const int32_t plate = sprites->FindSpriteDef("final_score.psd", "final_plate");
  const int32_t font = sprites->FindSpriteDef("final_score.psd", "final_digit0");
  ASSERT_GE(plate, 0);
  ASSERT_GE(font, 0);
  std::map<const gpu::Texture*, int> glyphs;
  for (int g = 0; g < 12; ++g)
    if (const DX9_CSprite* d = sprites->GetSprite(font + g); d && d->m_Texture) glyphs[d->m_Texture] = g;
  ASSERT_EQ(glyphs.size(), 12u);
  const DX9_CSprite* plateSprite = sprites->GetSprite(plate);
  ASSERT_TRUE(plateSprite && plateSprite->m_Texture);

  gpu::Sprite* batch = sprites->m_Sprite;
  batch->ClearBatches();
  Frame();
  auto near = [](plat::Vec2 p, float x, float y) { return std::fabs(p.x - x) < 0.05f && std::fabs(p.y - y) < 0.05f; };
  std::string digits;
  int plates = 0;
  for (const auto& b : batch->Batches())
    for (const auto& d : b.draws) {
      if (d.texture == plateSprite->m_Texture) {
        ++plates;
        EXPECT_TRUE(near(gpu::SpritePoint(d, 0, 0), tools::kFinalPlateX * sx, tools::kFinalPlateY * sy));
      }
      auto it = glyphs.find(d.texture);
      if (it == glyphs.end()) continue;
      // The digits stand 12 apart, the last at the font's place.
      const float x = tools::kFinalScoreX - 12.0f * float(6 - digits.size());
      EXPECT_TRUE(near(gpu::SpritePoint(d, 0, 0), x * sx, tools::kFinalScoreY * sy)) << digits.size();
      EXPECT_TRUE(near(gpu::SpritePoint(d, 12, tools::kFinalDigitH), (x + 12) * sx,
                       (tools::kFinalScoreY + tools::kFinalDigitH) * sy));
      digits += char('0' + it->second);
    }
  EXPECT_EQ(plates, 1);
  EXPECT_EQ(digits, "1234560");

  // The wreck: every burst and puff in view, its sphere projected.
  std::vector<uint8_t> words = tools::MakeAltEndingPsd();
  std::unique_ptr<PsdLayer> l = ReadPsdLayer(words.data(), words.size(), 0);
  ASSERT_TRUE(l);
  struct Box {
    float x0, y0, x1, y1;
  };
  const Box keep[2] = {{float(l->left), float(l->top), float(l->left + l->width), float(l->top + l->height)},
                       {float(tools::kFinalPlateX), float(tools::kFinalPlateY), float(tools::kFinalPlateX + tools::kFinalPlateW),
                        float(tools::kFinalPlateY + tools::kFinalPlateH)}};
  const DX9_CCamera* cam = rec_->Camera;
  ASSERT_NE(cam, nullptr);
  plat::Matrix vp;
  plat::MatrixMultiply(&vp, &cam->m_View, &cam->m_Proj);
  auto screen = [&](plat::Vec3 p) {
    plat::Vec3 o;
    plat::Vec3TransformCoord(&o, &p, &vp);
    return plat::Vec2{(o.x + 1.0f) * 640.0f, (1.0f - o.y) * 360.0f};  // design pixels
  };
  int bursts = 0;
  for (int f = 0; f < 240; ++f) {
    Frame();
    for (const Chip* c : rec_->DrawChipList) {
      const DX9_CChara* chara = c->GetChara();
      if (!chara || (chara->Name != "boom" && chara->Name != "puff")) continue;
      ++bursts;
      const plat::Vec2 centre = screen(c->Pos());
      const plat::Vec2 edge = screen({c->X() + c->Radius, c->Y(), c->Z()});
      const float r = std::fabs(edge.x - centre.x);
      for (const Box& k : keep)
        EXPECT_FALSE(centre.x + r > k.x0 && centre.x - r < k.x1 && centre.y + r > k.y0 && centre.y - r < k.y1)
            << chara->Name << " at " << centre.x << "," << centre.y << " r " << r;
    }
  }
  EXPECT_GT(bursts, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DemoEnding, ::testing::Values(0, 1, 2, 3));
}  // namespace

namespace {
// A stage starts with one set of words at a time: the loading picture
// (its stage title and hints) crossfades out before the stage's own title
// caption and help card show; then those come within a second and a half.
// Every stage, through practice, at the largest and the smallest picture.
class DemoStageStart : public DemoPlay, public ::testing::WithParamInterface<int32_t> {};

TEST_P(DemoStageStart, LoadingWordsGoneBeforeTheStagesOwn) {
  tools::DemoOptions opts;
  opts.test = true;
  ASSERT_TRUE(Start(opts, GetParam()));
  ASSERT_TRUE(RunUntil(5, 30000));
  Tap('Z');
  DX9_CSpriteMgr* sprites = game_->m_SpriteMgr;
  gpu::Sprite* batch = sprites->m_Sprite;
  for (int32_t stage = 1; stage <= 3; ++stage) {
    SCOPED_TRACE(stage);
    // OPTIONS from the title (waited for again if it went back to the
    // opening), then its PRACTICE row.
    bool open = false;
    for (int tries = 0; tries < 3 && running_ && !open; ++tries) {
      for (int i = 0; i < 30000 && running_ && game_->State != kTitleMenu; ++i) game_->State == 5 ? Tap('Z') : Frame();
      Frame();
      game_->TitleItem = 1;
      Tap('Z');
      open = RunUntil(16, 3000);
    }
    ASSERT_TRUE(open) << game_->State;
    Tap(plat::kVkUp);
    Tap(plat::kVkUp);
    for (int32_t i = 1; i < stage; ++i) Tap(plat::kVkRight);
    ASSERT_EQ(game_->State, 20);
    Tap('Z');
    ASSERT_TRUE(RunUntil(32, 30000));
    const std::string n = std::to_string(stage);
    const int32_t ownIds[2] = {sprites->FindSpriteDef("caption" + n + ".psd", "title"),
                               sprites->FindSpriteDef("card" + n + ".psd", "card")};
    ASSERT_GE(ownIds[0], 0);
    ASSERT_GE(ownIds[1], 0);
    int fading = 0, both = 0;
    float played = 0, firstOwn = -1;
    while (running_ && (game_->State == 32 || game_->State == 33 || game_->State == kStagePlay) && played < 3.0f) {
      batch->ClearBatches();
      Frame();
      if (game_->State == kStagePlay) played += game_->m_FrameTimer->SpeedFactor() / 60.0f;
      const DX9_CSprite* cross = sprites->GetSprite(game_->CrossFadeSprite);
      const gpu::Texture* loading = cross ? cross->m_Texture : nullptr;
      std::set<const gpu::Texture*> own;
      for (int32_t id : ownIds)
        if (const DX9_CSprite* s = sprites->GetSprite(id); s && s->m_Texture) own.insert(s->m_Texture);
      bool loadingShown = false, ownShown = false;
      for (const auto& b : batch->Batches())
        for (const auto& d : b.draws) {
          if ((d.colour >> 24) == 0) continue;
          loadingShown = loadingShown || (loading && d.texture == loading);
          ownShown = ownShown || own.count(d.texture);
        }
      fading += loadingShown;
      both += loadingShown && ownShown;
      if (ownShown && firstOwn < 0) firstOwn = played;
    }
    EXPECT_GT(fading, 5) << "no crossfade from the loading picture";
    EXPECT_EQ(both, 0) << "frames showing the loading picture's words and the stage's";
    EXPECT_GE(firstOwn, 0.0f) << "the stage's title and card never came";
    EXPECT_LE(firstOwn, 1.5f);
    ASSERT_EQ(game_->State, kStagePlay);
    Tap(plat::kVkEscape);
    ASSERT_EQ(game_->State, 35);
    Tap(plat::kVkDown);
    Tap('Z');
    ASSERT_TRUE(RunUntil(kTitleMenu, 30000));
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DemoStageStart, ::testing::Values(0, 3));
}  // namespace

namespace {
// The simpler backdrop is a plainer sky, not none: in the opening, on the
// title and in stages 1 and 2 (whose skip lists leave backdrop layers out)
// every frame draws the sky first, its parts the device's first triangles
// (one lambert pass each), and no other backdrop chara (stars, clouds,
// gears), at every picture size. Without it the same frames draw the others
// as well.
struct BackdropCase {
  int32_t sizeIndex;
  bool simple;
};
void PrintTo(const BackdropCase& c, std::ostream* os) { *os << "size " << c.sizeIndex << (c.simple ? " simple" : " full"); }

class DemoBackdrop : public DemoPlay, public ::testing::WithParamInterface<BackdropCase> {
 protected:
  // Over `frames` frames of the scene now running: how many drew the sky
  // first, and how many drew another backdrop chara.
  struct Seen {
    int frames = 0, skyFirst = 0, others = 0;
  };
  Seen Watch(int32_t state, int frames) {
    Seen seen;
    for (int i = 0; i < frames && running_ && game_->State == state; ++i) {
      Frame();
      ++seen.frames;
      const DX9_CCharaMgr* charas = game_->m_CharaMgr;
      const DX9_CChara* first = charas->ReqCount > 0 ? charas->Reqs[0].Chara : nullptr;
      if (first && first->Name == "bg_sky") {
        std::vector<std::string> parts, drawn;
        for (const DX9_CModel* m : first->Models)
          for (const DX9_CMesh* mesh : m ? m->Meshes : std::vector<DX9_CMesh*>{})
            for (const DX9_CMeshPart* p : mesh->Parts)
              if (p->Material && p->VertexBuffer) parts.push_back("DrawPrimitive TRIANGLELIST 0 " + std::to_string(p->TriangleCount));
        for (const std::string& l : GetWndMain()->m_Device->Calls())
          if (l.rfind("DrawPrimitive ", 0) == 0 && drawn.size() < parts.size()) drawn.push_back(l);
        seen.skyFirst += !parts.empty() && drawn == parts;
      }
      bool other = false;
      for (int32_t k = 1; k < charas->ReqCount; ++k) {
        const DX9_CChara* c = charas->Reqs[size_t(k)].Chara;
        other = other || (c && c->Name.rfind("bg_", 0) == 0);
      }
      seen.others += other;
    }
    return seen;
  }
  void Expect(const Seen& seen, const char* where) {
    SCOPED_TRACE(where);
    EXPECT_GE(seen.frames, 60);
    EXPECT_EQ(seen.skyFirst, seen.frames);
    if (GetParam().simple) {
      EXPECT_EQ(seen.others, 0);
    } else {
      EXPECT_GT(seen.others, 0);
    }
  }
};

TEST_P(DemoBackdrop, TheSimplerBackdropKeepsTheSky) {
  tools::DemoOptions opts;
  opts.test = true;
  ASSERT_TRUE(Start(opts, GetParam().sizeIndex));
  rec_->SimpleBg = GetParam().simple ? 1 : 0;
  ASSERT_TRUE(RunUntil(5, 30000));
  Expect(Watch(5, 60), "opening");
  Tap('Z');
  ASSERT_TRUE(RunUntil(kTitleMenu, 30000));
  Expect(Watch(kTitleMenu, 60), "title");
  for (int32_t stage = 1; stage <= 2; ++stage) {
    SCOPED_TRACE(stage);
    if (game_->State == 5) Tap('Z');  // the title went back to the opening
    ASSERT_TRUE(RunUntil(kTitleMenu, 30000));
    Frame();  // the menu reads the keys once before the press
    game_->TitleItem = 0;
    Tap('Z');
    ASSERT_TRUE(RunUntil(28, 30000));
    rec_->Stage = stage;
    game_->State = 29;
    Frame();
    ASSERT_TRUE(RunUntil(kStagePlay, 30000));
    Expect(Watch(kStagePlay, 120), stage == 1 ? "stage 1" : "stage 2");
    Tap(plat::kVkEscape);
    ASSERT_EQ(game_->State, 35);
    Tap(plat::kVkDown);
    Tap('Z');
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DemoBackdrop,
                         ::testing::Values(BackdropCase{0, true}, BackdropCase{1, true}, BackdropCase{2, true},
                                           BackdropCase{3, true}, BackdropCase{0, false}));
}  // namespace
