// The game-data load and the game flow from start to the title menu, on the
// fake backends in a temporary game folder.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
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
#include "graphics/fade_mgr.h"
#include "graphics/chara.h"
#include "graphics/sprite_mgr.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/gpu.h"
#include "platform/input.h"
#include "platform/msgbox.h"
#include "platform/signals.h"
#include "platform/window.h"
#include "sound/sound_mgr.h"
#include "sound/sound_table.h"
#include "tests/game/game_folder.h"
#include "tests/support/game_files.h"
#include "tools/lib/archive_writer.h"
#include "tools/lib/demo_data.h"
#include "tools/lib/ogg_writer.h"
#include "tools/lib/stg_writer.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

tools::StgCharaW CharaW(const std::string& name, const std::string& cls, const Pairs& pairs) {
  tools::StgCharaW c;
  c.name = name;
  c.className = cls;
  c.pairs = pairs;
  return c;
}

std::vector<uint8_t> Stage(const std::vector<tools::StgCharaW>& charas, int version = 8) {
  tools::StgWriter w;
  w.Header(version);
  if (version >= 5) w.Chara(charas);
  w.End();
  return w.Take();
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t n) {
  bytes.resize(bytes.size() - n);
  return bytes;
}

const char* const kSeq = "BRASSWREN(設定)";
const char* const kStgPath = "ArcFiles\\STGData\\stg\\BrassWren.stg";

class GameFolder : public flowtest::GameFolder {
 protected:
  // The stage folder's files (replacing the default one), or none.
  void StageFiles(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
    std::string dir = root_ + "/ArcFiles/STGData/stg";
    (void)!system(("rm -rf '" + dir + "'").c_str());
    if (files.empty()) return;
    ASSERT_TRUE(plat::CreateDirectories(dir));
    for (const auto& f : files) ASSERT_TRUE(plat::WriteWholeFile(dir + "/" + f.first, f.second.data(), f.second.size()));
  }
  // The whole demo written into the game folder and started up to its
  // opening.
  [[nodiscard]] bool StartDemo() {
    StageFiles({});
    std::string error;
    if (!tools::WriteDemo(root_, &error)) {
      ADD_FAILURE() << error;
      return false;
    }
    return Start() && RunUntil(5);
  }
  bool ReachTitle() {
    if (!RunUntil(5)) return false;
    for (int i = 0; i < 10; ++i) game_->RunFrame();  // the opening runs until a decide
    if (game_->State != 5) return false;
    Press('Z');
    return RunUntil(10);
  }
};

TEST_F(GameFolder, LoadFailuresShowTheirMessage) {
  struct Case {
    const char* what;
    std::vector<uint8_t> stage;  // empty: no stage file at all
    std::string message;
  };
  // The box's text, and why on the line under it.
  const std::string unknown = std::string("'") + kStgPath + "'ファイルが不明です\n" + kStgPath + ": ";
  const std::string missing = "'BRASSWREN_INFO'が見つかりませんでした";
  std::vector<Case> cases = {
      {"version 9", Stage({}, 9), unknown + "no stage file of version 0 to 8, or it ends before @END"},
      {"a damaged section", Cut(Stage({CharaW("BRASSWREN_INFO", kSeq, {})}), 10), unknown + "@CHARA section damaged, or more than 2048 charas"},
      {"no settings chara", Stage({CharaW("other", kSeq, {})}), missing},
      {"name in another case", Stage({CharaW("brasswren_info", kSeq, {})}), missing},
      // Too few parameters for the table: refused, never read past.
      {"settings chara of another class", Stage({CharaW("BRASSWREN_INFO", "移動", {})}), missing},
      {"no file", {}, std::string("'") + kStgPath + "'ファイルがありません\n" + kStgPath + ": not found (neither in an archive nor as a file)"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    if (i == 0) {
      StageFiles({{"BrassWren.stg", cases[i].stage}});
      ASSERT_TRUE(Start());
    } else if (cases[i].stage.empty()) {
      StageFiles({});
    } else {
      StageFiles({{"BrassWren.stg", cases[i].stage}});
    }
    box_.Clear();
    EXPECT_FALSE(game_->LoadGameData());
    EXPECT_EQ(Boxes(), std::vector<std::string>{cases[i].message});
  }
  // State 0 turns a failed load into the end of the program, and a failing one.
  game_->State = 0;
  game_->ExitStatus = 0;
  EXPECT_FALSE(game_->RunFrame());
  EXPECT_EQ(game_->State, kStateQuit);
  EXPECT_EQ(game_->ExitStatus, 1);
}

TEST_F(GameFolder, AStageFileInADamagedArchiveEntrySaysWhyUnderItsBox) {
  StageFiles({});
  ASSERT_TRUE(tools::WriteArchiveFile(root_ + "/ArcFiles/BrassWren.arc",
                                      {{kStgPath, Stage({CharaW("BRASSWREN_INFO", kSeq, {})}), 'R', false, +1}}));
  ASSERT_TRUE(Start());
  box_.Clear();
  EXPECT_FALSE(game_->LoadGameData());
  EXPECT_EQ(Boxes(), std::vector<std::string>{std::string("'") + kStgPath + "'ファイルがありません\n" + kStgPath +
                                              ": in ./ArcFiles/BrassWren.arc: damaged run-length data"});
}

TEST_F(GameFolder, FirstListedStageFileAndLowestSettingsChara) {
  // Listed in name order whatever the order of writing; the second
  // settings chara is ignored.
  StageFiles({{"b.stg", Stage({CharaW("BRASSWREN_INFO", kSeq, {{"I019", "2"}})})},
              {"a.stg", Stage({CharaW("x", "移動", {}),
                               CharaW("BRASSWREN_INFO", kSeq,
                                      {{"I019", "7"}, {"I022", "4"}, {"I031", "6"}, {"F000", "0.5"},
                                       {"F001", "0.9"}, {"F002", "1.3"}, {"F003", "0.7"},
                                       {"F004", "1.1"}, {"F005", "2.5"}}),
                               CharaW("BRASSWREN_INFO", kSeq, {{"I019", "9"}})})}});
  ASSERT_TRUE(Start());
  ASSERT_TRUE(game_->LoadGameData());
  EXPECT_TRUE(Boxes().empty());
  ASSERT_NE(game_->InfoChara, nullptr);
  EXPECT_EQ(game_->FlowInt(19), 7);
  EXPECT_EQ(game_->FlowInt(0), -1);     // a default
  EXPECT_EQ(game_->FlowInt(32), 50000);  // the extend step's default
  EXPECT_EQ(game_->FlowInt(35), -1);     // no such entry
  EXPECT_EQ(game_->FlowInt(-1), -1);
  EXPECT_EQ(game_->CursorSprite[0], 4);
  EXPECT_EQ(game_->CursorSprite[1], -1);
  EXPECT_EQ(game_->CursorSprite[3], 6);
  // Six factors whose defaults pair up: each its own value.
  const float* f = game_->m_PlayRecord->LevelFactor;
  const float want[6] = {0.5f, 0.9f, 1.3f, 0.7f, 1.1f, 2.5f};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(f[i], want[i]) << i;
  EXPECT_GE(game_->FadeSprite, 0);
  EXPECT_NE(game_->CrossFadeSprite, game_->FadeSprite);
  EXPECT_NE(game_->CaptureSprite, game_->CrossFadeSprite);
  EXPECT_EQ(GetWndMain()->m_Camera.m_Ortho, 1);
}

TEST_F(GameFolder, StageFromTheArchiveWithoutTheFolder) {
  StageFiles({});
  tools::ArcFile f;
  f.name = kStgPath;
  f.data = Stage({CharaW("BRASSWREN_INFO", kSeq, {{"I019", "3"}})});
  ASSERT_TRUE(tools::WriteArchiveFile(root_ + "/ArcFiles/data.arc", {f}));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(game_->LoadGameData());
  EXPECT_EQ(game_->FlowInt(19), 3);
}

// The game starts once per process, but a start-up after a shut-down (a
// restart, the next test here) must find the managers as the first one did:
// the loaders and the sound threads running, only the archives the folder
// holds now, the flow at its first state with none of the earlier run's
// transitions (it ended blinking a cursor), the frame timing measured anew
// (each run's clock starts before the last one's end), the sound not paused
// (it ended paused), no start refused for a sound it started at the same
// time on its clock, and the phase a late line names "starting" until the
// data is loaded (the last run ended in play).
TEST_F(GameFolder, AStartUpAfterAShutDownRunsAsTheFirst) {
  StageFiles({});
  tools::OggSpec tone;
  tone.frames = 22050;
  PutFile("ArcFiles/STGData/sound/tone.ogg", tools::MakeOgg(tone));
  struct Run {
    int32_t stateAfterOneFrame = -1, level = -1, track = -1, pausedTracks = -1, transitions = -1;
    int phaseAfterStart = -1, phaseAfterOneFrame = -1;  // plat::GamePhase
    uint32_t firstWaitMs = ~0u;  // on the clock
    float firstSpeed = -1;
    bool played = false;
  };
  auto run = [&](const std::string& archive, const char* level) {
    Run r;
    (void)!system(("rm -f '" + root_ + "/ArcFiles/'*.arc").c_str());
    tools::ArcFile f;
    f.name = kStgPath;
    f.data = Stage({CharaW("BRASSWREN_INFO", kSeq, {{"I019", level}})});
    EXPECT_TRUE(tools::WriteArchiveFile(root_ + "/ArcFiles/" + archive, {f}));
    clock_.Set(100000);
    if (!Start()) return r;
    r.phaseAfterStart = int(plat::GetGamePhase());
    r.pausedTracks = r.transitions = 0;
    for (int i = 0; i < GetSoundMgr()->GetTrackCount(); ++i)
      r.pausedTracks += GetSoundMgr()->GetTrack(i)->GetPauseRequest() ? 1 : 0;
    for (const auto& t : game_->m_FadeMgr->m_Reqs) r.transitions += t ? 1 : 0;
    const uint32_t before = plat::TimeGetTime();
    WaitFrame();
    r.firstWaitMs = plat::TimeGetTime() - before;
    Frame();
    r.firstSpeed = game_->m_FrameTimer->SpeedFactor();
    r.stateAfterOneFrame = game_->State;
    r.phaseAfterOneFrame = int(plat::GetGamePhase());
    r.level = game_->FlowInt(19);
    clock_.ticking = false;
    clock_.Set(500000);
    r.track = GetSoundMgr()->Play("tone.ogg", nullptr, 0, 1, 10000);
    clock_.ticking = true;
    const DS8_CSoundTrack* t = GetSoundMgr()->GetTrack(0);
    for (long long end = bwtest::NowMs() + bwtest::kHangMs; !r.played && bwtest::NowMs() < end; usleep(1000))
      r.played = t->GetState() == DS8_CSoundTrack::kPlaying;
    for (int i = 0; i < 5; ++i) Frame();
    GetSoundMgr()->ToggleSoundPause();
    game_->m_FadeMgr->Blink(0, 0, 0, 0);
    ShutdownThreads();
    return r;
  };
  // Another archive, then the same name over other bytes (a loader that
  // kept the old file open would read the new table's places in it).
  const struct {
    const char* archive;
    const char* level;
  } runs[] = {{"first.arc", "3"}, {"second.arc", "8"}, {"second.arc", "12"}};
  for (const auto& c : runs) {
    SCOPED_TRACE(std::string(c.archive) + " " + c.level);
    const Run r = run(c.archive, c.level);
    EXPECT_EQ(r.stateAfterOneFrame, 1);
    EXPECT_EQ(r.phaseAfterStart, int(plat::GamePhase::Starting));
    EXPECT_EQ(r.phaseAfterOneFrame, int(plat::GamePhase::InPlay));
    EXPECT_LE(r.firstWaitMs, 20u);  // one period from now, not the last run's schedule
    EXPECT_EQ(r.firstSpeed, 0.0f);  // a first frame takes no time
    EXPECT_EQ(r.pausedTracks, 0);
    EXPECT_EQ(r.transitions, 0);
    EXPECT_EQ(r.level, atoi(c.level));
    EXPECT_EQ(r.track, 0);
    EXPECT_TRUE(r.played);
  }
  EXPECT_TRUE(Boxes().empty()) << testing::PrintToString(Boxes());
}

TEST_F(GameFolder, LogoOpeningTitle) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(ReachTitle());
  EXPECT_EQ(Visited(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_TRUE(Boxes().empty());
  game_->RunFrame();
  EXPECT_EQ(game_->State, 10);
  EXPECT_EQ(game_->TitleItem, 0);
  EXPECT_EQ(game_->TitleCursorPos.x, 217.0f);
  EXPECT_EQ(game_->TitleCursorPos.y, 592.0f);
}

// The logo waits for the opening's loads: a decide meanwhile does nothing,
// and so does its five seconds running out; the first frame after the loads
// in which either holds ends it.
TEST_F(GameFolder, TheLogoWaitsForTheLoadsBeforeADecideOrItsTimeEndIt) {
  for (const bool timeUp : {false, true}) {
    SCOPED_TRACE(timeUp ? "five seconds passed" : "a decide");
    if (timeUp) {
      game_->State = 1;
    } else {
      ASSERT_TRUE(Start());
    }
    ASSERT_TRUE(RunUntil(3));
    ASSERT_FALSE(IsLoading(game_));
    // A picture of the opening still on its way from the file loader.
    DX9_CSpriteMgr* sprites = game_->m_SpriteMgr;
    auto* held = new File_Request;
    sprites->m_CurReq = ReqSpriteLoad{};
    sprites->m_CurReq.kind = 'S';
    sprites->m_CurReq.fileReq = held;
    sprites->m_LoadState = 3;
    for (int i = 0; i < 3; ++i) Press('Z');
    if (timeUp) clock_.Set(game_->TimeMark + 6000);
    Frame();
    EXPECT_EQ(game_->State, 3);
    held->MarkDone();  // it arrives (no data, as for a missing file) for the frame's load pump
    Press('Z');
    EXPECT_EQ(game_->State, 3);
    Frame();
    if (!timeUp) {
      EXPECT_EQ(game_->State, 3);  // five seconds are not up
      Press('Z');
    }
    EXPECT_EQ(game_->State, 4);
  }
}

// The 35 s count from the title's start, on the test's own clock: the frame
// that starts the title (its scene chosen, before its loads and fade-in)
// lies between `start` and `started`. A cursor move late in the wait does
// not put the return off.
TEST_F(GameFolder, TitleIdleForMoreThan35SecondsReturnsToTheLogo) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(RunUntil(5));
  for (int i = 0; i < 10; ++i) game_->RunFrame();
  ASSERT_EQ(game_->State, 5);
  Press('Z');
  ASSERT_TRUE(RunUntil(7));
  const uint32_t start = clock_.Now();
  Frame();
  const uint32_t started = clock_.Now();
  ASSERT_EQ(game_->State, 8);
  ASSERT_TRUE(RunUntil(10));
  ASSERT_LT(clock_.Now(), start + 30000);
  clock_.Set(start + 30000);
  Press(plat::kVkRight);
  ASSERT_EQ(game_->TitleItem, 1);
  clock_.ticking = false;
  clock_.Set(start + 35000);
  EXPECT_EQ(game_->UpdateState(), 10);
  // A decide in the frame of the timeout: the timeout wins.
  keys_.SetKey('Z', true);
  clock_.Set(started + 35001);
  EXPECT_EQ(game_->UpdateState(), 11);
  ASSERT_EQ(game_->NextState, 1) << "not back to the logo 35 s after the title's start";
  keys_.SetKey('Z', false);
  clock_.ticking = true;
  game_->State = 11;
  states_.clear();
  ASSERT_TRUE(RunUntil(3));
  EXPECT_EQ(Visited(), (std::vector<int32_t>{12, 1, 2, 3}));
  // The finished sound fade is given up: the opening's end has none to abort.
  EXPECT_EQ(game_->SoundFadeHandle, -1);
}

// Esc ends the program in the frame it is pressed, without a fade.
TEST_F(GameFolder, EscQuitsTheOpeningAtOnce) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(RunUntil(5));
  game_->RunFrame();
  Press(plat::kVkEscape);
  EXPECT_FALSE(running_);
  EXPECT_EQ(game_->State, kStateQuit);
}

TEST_F(GameFolder, EscQuitsTheTitleAtOnce) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(ReachTitle());
  game_->RunFrame();
  Press(plat::kVkEscape);
  EXPECT_FALSE(running_);
  EXPECT_EQ(game_->State, kStateQuit);
  EXPECT_EQ(game_->ExitStatus, 0);  // quitting is a success
}

TEST_F(GameFolder, TitleItemsWrapAndLead) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(ReachTitle());
  // Right from the last wraps to the first; Left from the first to the last.
  const float xs[] = {478, 662, 940, 217};
  for (float x : xs) {
    Press(plat::kVkRight);
    game_->RunFrame();
    EXPECT_EQ(game_->TitleCursorPos.x, x);
  }
  // Options: the menu opens at its difficulty row; its exit row leads back.
  Press(plat::kVkRight);
  game_->RunFrame();
  states_.clear();
  Press('Z');
  EXPECT_EQ(game_->NextState, 13);
  ASSERT_TRUE(RunUntil(17));
  EXPECT_EQ(Visited(), (std::vector<int32_t>{11, 12, 13, 15, 16, 17}));
  Press(plat::kVkUp);
  game_->RunFrame();
  states_.clear();
  Press('Z');
  ASSERT_TRUE(RunUntil(10));
  EXPECT_EQ(Visited(), (std::vector<int32_t>{21, 22, 7, 8, 9, 10}));
  // Quit: Left from the first item, then a fade of picture and sound.
  game_->TitleItem = 0;
  Press(plat::kVkLeft);
  game_->RunFrame();
  EXPECT_EQ(game_->TitleItem, 3);
  states_.clear();
  Press('Z');
  EXPECT_EQ(game_->NextState, kStateQuit);
  EXPECT_TRUE(RunUntil(kStateQuit));
  EXPECT_EQ(Visited(), (std::vector<int32_t>{11, 12, kStateQuit}));
}

TEST_F(GameFolder, DemoDataPlaysToTheTitle) {
  ASSERT_TRUE(StartDemo());
  EXPECT_EQ(game_->InfoChara->Name, "BRASSWREN_INFO");
  EXPECT_EQ(game_->SceneId, 0);
  EXPECT_GT(game_->m_PlayRecord->GameChipList.size(), 5u);
  // The opening ends by itself.
  ASSERT_TRUE(RunUntil(10, 3000));
  EXPECT_EQ(Visited(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(game_->SceneId, 1);
  EXPECT_TRUE(Boxes().empty());
}

// The demo's title plays its music on every visit: over the opening's
// (a decide cut it short) as the one copy on the music track, and again
// after the ranking, when leaving the title has stopped every sound.
TEST_F(GameFolder, DemoTitlePlaysItsMusicOnEveryVisitOnce) {
  ASSERT_TRUE(StartDemo());
  DS8_CSoundMgr* sound = game_->m_SoundMgr;
  const SoundDef* music = game_->m_SoundTable->GetDef(game_->FlowInt(34));
  ASSERT_NE(music, nullptr);
  // Tracks playing that file, and whether all of them are music tracks.
  auto copies = [&](bool* onMusicTracks) {
    int n = 0;
    *onMusicTracks = true;
    for (int i = 0; i < DS8_CSoundMgr::kTrackCount; ++i) {
      const DS8_CSoundTrack* t = sound->GetTrack(i);
      if (t->IsActive() && t->GetDefinition() && t->GetDefinition()->file == music->file) {
        ++n;
        *onMusicTracks = *onMusicTracks && i < DS8_CSoundMgr::kBgmTracks;
      }
    }
    return n;
  };
  for (int i = 0; i < 10; ++i) Frame();
  Press('Z');
  ASSERT_TRUE(RunUntil(10));
  for (int visit = 0; visit < 2; ++visit) {
    SCOPED_TRACE(visit ? "back from the ranking" : "from the opening");
    for (int i = 0; i < 30; ++i) Frame();
    bool onMusicTracks = false;
    EXPECT_EQ(copies(&onMusicTracks), 1);
    EXPECT_TRUE(onMusicTracks);
    if (visit) break;
    for (int key : {plat::kVkRight, plat::kVkRight, int('Z')}) {
      Press(key);
      Frame();
    }
    ASSERT_TRUE(RunUntil(26));
    // The sound fade-out of the title has stopped the music.
    const long long deadline = bwtest::NowMs() + bwtest::kHangMs;
    while (copies(&onMusicTracks) > 0 && bwtest::NowMs() < deadline) usleep(1000);
    EXPECT_EQ(copies(&onMusicTracks), 0);
    for (int i = 0; i < 3; ++i) Frame();
    Press('Z');
    ASSERT_TRUE(RunUntil(10));
  }
}

// New game from the title, then pause: the scene stands still while paused
// and the record is kept; quitting from the pause menu leads to the title.
TEST_F(GameFolder, NewGamePauseResumeAndQuit) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(ReachTitle());
  PlayRecord* rec = game_->m_PlayRecord;
  rec->Stage = 4;
  rec->Score = 77;
  rec->Shield = 1;
  game_->RunFrame();
  states_.clear();
  Press('Z');
  ASSERT_TRUE(RunUntil(34));
  EXPECT_EQ(Visited(), (std::vector<int32_t>{11, 12, 28, 30, 31, 32, 33, 34}));
  EXPECT_EQ(rec->Stage, 1);
  EXPECT_EQ(rec->Score, 0);
  EXPECT_EQ(rec->Lives, 2);
  EXPECT_EQ(rec->Shield, 5);
  EXPECT_EQ(game_->Practice, 0);
  EXPECT_EQ(game_->PauseSprite, game_->FlowInt(27));

  rec->Score = 1234;
  rec->GameOver = 1;  // pause and game over together: the pause comes first
  Press(' ');
  EXPECT_EQ(game_->State, 35);
  EXPECT_EQ(game_->PauseItem, 0);
  Press(plat::kVkDown);
  EXPECT_EQ(game_->PauseItem, 1);
  Press(plat::kVkUp);
  EXPECT_EQ(game_->PauseItem, 0);
  Press('Z');
  EXPECT_EQ(game_->State, 34);
  EXPECT_EQ(rec->Score, 1234);
  EXPECT_EQ(rec->Lives, 2);
  game_->RunFrame();
  EXPECT_EQ(game_->State, 43);
  rec->GameOver = 0;
  game_->State = 34;

  Press(plat::kVkEscape);
  EXPECT_EQ(game_->State, 35);
  Press(plat::kVkDown);
  states_.clear();
  Press('Z');
  ASSERT_TRUE(RunUntil(10));
  EXPECT_EQ(Visited(), (std::vector<int32_t>{36, 7, 8, 9, 10}));
  EXPECT_TRUE(Boxes().empty());
}

// A counter holding several extend steps gives one life a frame and keeps
// the remainder.
TEST_F(GameFolder, ExtendsComeOneAFrame) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(ReachTitle());
  game_->State = 28;
  ASSERT_TRUE(RunUntil(34));
  PlayRecord* rec = game_->m_PlayRecord;
  rec->ExtendCount = 2 * 50000 + 7;
  const int32_t expected[][2] = {{3, 50007}, {4, 7}, {4, 7}};
  for (const auto& e : expected) {
    game_->RunFrame();
    ASSERT_EQ(game_->State, 34);
    EXPECT_EQ(rec->Lives, e[0]);
    EXPECT_EQ(rec->ExtendCount, e[1]);
  }
  // The step itself earns the life; one point short does not.
  const int32_t edges[][3] = {{49999, 2, 49999}, {50000, 3, 0}, {50001, 3, 1}};
  for (const auto& e : edges) {
    SCOPED_TRACE(e[0]);
    rec->Lives = 2;
    rec->ExtendCount = e[0];
    game_->RunFrame();
    ASSERT_EQ(game_->State, 34);
    EXPECT_EQ(rec->Lives, e[1]);
    EXPECT_EQ(rec->ExtendCount, e[2]);
  }
}

// A game over opens the continue screen; continuing resets score, extend
// counter and lives only; ending leads to the name entry or the game over
// by the rank of the score.
TEST_F(GameFolder, ContinueOrEnd) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(ReachTitle());
  game_->State = 28;
  ASSERT_TRUE(RunUntil(34));
  PlayRecord* rec = game_->m_PlayRecord;
  auto toContinue = [&] {
    rec->GameOver = 1;
    states_.clear();
    ASSERT_TRUE(RunUntil(46));
    EXPECT_EQ(Visited(), (std::vector<int32_t>{43, 44, 45, 46}));
  };
  toContinue();
  rec->Score = 5000;
  rec->ExtendCount = 40;
  rec->Lives = 0;
  rec->Shield = 3;
  rec->Stage = 2;
  Press(plat::kVkDown);
  Press(plat::kVkUp);
  EXPECT_EQ(game_->ContinueItem, 0);
  Press('Z');
  EXPECT_EQ(rec->GameOver, 0);
  ASSERT_TRUE(RunUntil(34));
  EXPECT_EQ(rec->Score, 0);
  EXPECT_EQ(rec->ExtendCount, 0);
  EXPECT_EQ(rec->Lives, 2);
  EXPECT_EQ(rec->Shield, 3);
  EXPECT_EQ(rec->Stage, 2);

  const int32_t lowest = rec->Ranking[PlayRecord::kRankRows - 1].Score;
  ASSERT_GT(lowest, 0);
  const int32_t cases[][2] = {{lowest, 49}, {rec->Ranking[0].Score + 1, 49}, {lowest - 1, 56}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    if (game_->State != 34) {
      game_->State = 28;
      ASSERT_TRUE(RunUntil(34));
    }
    toContinue();
    rec->Score = c[0];
    Press(plat::kVkDown);
    EXPECT_EQ(game_->ContinueItem, 1);
    Press('Z');
    ASSERT_TRUE(RunUntil(48));
    EXPECT_EQ(game_->NextState, c[1]);
    states_.clear();
    if (c[1] == 56) {
      // The game-over screen ends after ten seconds (or a decide).
      ASSERT_TRUE(RunUntil(59));
      std::vector<int32_t> v = Visited();
      if (!v.empty() && v.front() == 48) v.erase(v.begin());
      EXPECT_EQ(v, (std::vector<int32_t>{56, 57, 58, 59}));
      clock_.ticking = false;
      const uint32_t mark = game_->TimeMark;
      clock_.Set(mark + 10000);
      EXPECT_EQ(game_->UpdateState(), 59);
      clock_.Set(mark + 10001);
      EXPECT_EQ(game_->UpdateState(), 60);
      clock_.ticking = true;
      game_->State = 60;
      states_.clear();
      ASSERT_TRUE(RunUntil(10));
      EXPECT_EQ(Visited(), (std::vector<int32_t>{60, 7, 8, 9, 10}));
      continue;
    }
    // The name entry waits for the name.
    ASSERT_TRUE(RunUntil(52));
    std::vector<int32_t> v = Visited();
    if (!v.empty() && v.front() == 48) v.erase(v.begin());
    EXPECT_EQ(v, (std::vector<int32_t>{49, 50, 51, 52}));
  }
}

// The stage clear: the next stage, the ending after the last, the options
// menu's practice row after a practice stage.
TEST_F(GameFolder, StageClearLeadsOn) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(ReachTitle());
  struct Case {
    int32_t stage;
    uint8_t practice;
    int32_t next, stageAfter;
  };
  const Case cases[] = {{1, 0, 30, 2}, {5, 0, 30, 6}, {6, 0, 38, 7}, {3, 1, 14, 3}};
  PlayRecord* rec = game_->m_PlayRecord;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    rec->Stage = c.stage;
    game_->Practice = c.practice;
    game_->FadeHandle = 0;  // finished fades
    game_->SoundFadeHandle = 0;
    game_->State = 37;
    EXPECT_EQ(game_->UpdateState(), c.next);
    EXPECT_EQ(rec->Stage, c.stageAfter);
    EXPECT_EQ(game_->Practice, 0);
  }
}


// A game of three stages (scenes only for stages 1 to 3) ends after the
// third instead of replaying it as stages 4 to 6; a gap before the last
// stage with a scene still plays as the stage before it.
TEST_F(GameFolder, StageClearEndsAfterTheLastStageWithAScene) {
  StageFiles({{"BrassWren.stg", Stage({CharaW("BRASSWREN_INFO", kSeq, {{"I002", "0"}, {"I004", "0"}})})}});
  ASSERT_TRUE(Start());
  ASSERT_TRUE(ReachTitle());
  PlayRecord* rec = game_->m_PlayRecord;
  const int32_t cases[][3] = {{1, 30, 2}, {2, 30, 3}, {3, 38, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    rec->Stage = c[0];
    game_->Practice = 0;
    game_->FadeHandle = 0;
    game_->SoundFadeHandle = 0;
    game_->State = 37;
    EXPECT_EQ(game_->UpdateState(), c[1]);
    EXPECT_EQ(rec->Stage, c[2]);
  }
}

// The ranking screen until a decide; the hidden sequence (two key pairs,
// held as it opens and as it closes) turns the debug mode on, and a new
// visit turns it off.
TEST_F(GameFolder, RankingAndTheHiddenDebugSequence) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(ReachTitle());
  PlayRecord* rec = game_->m_PlayRecord;
  struct Case {
    bool first, second;
    int32_t word;
  };
  const Case cases[] = {{true, true, PlayRecord::kDebugWordOn}, {false, true, 0}, {true, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    rec->DebugWord = PlayRecord::kDebugWordOn;
    game_->State = 23;
    states_.clear();
    ASSERT_TRUE(RunUntil(24));
    keys_.SetKey('D', c.first);
    keys_.SetKey('B', c.first);
    ASSERT_TRUE(RunUntil(26));
    keys_.SetKey('D', false);
    keys_.SetKey('B', false);
    for (int i = 0; i < 3; ++i) game_->RunFrame();
    EXPECT_EQ(game_->State, 26);
    Press('Z');
    keys_.SetKey('G', c.second);
    keys_.SetKey('W', c.second);
    ASSERT_TRUE(RunUntil(7));
    keys_.SetKey('G', false);
    keys_.SetKey('W', false);
    EXPECT_EQ(rec->DebugWord, c.word);
    ASSERT_TRUE(RunUntil(10));
    EXPECT_EQ(Visited(), (std::vector<int32_t>{24, 25, 26, 27, 7, 8, 9, 10}));
  }
}

}  // namespace
