// The options menu: its cursor layout, the button helpers, the volume
// setter, what it draws at every picture size, and states 13 to 22 played
// frame by frame in a game folder whose flow table names its pictures and
// sounds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "framework/input.h"
#include "game/game_main.h"
#include "game/game_options.h"
#include "game/play_record.h"
#include "game/save_data.h"
#include "game/setting_table.h"
#include "graphics/font_debug.h"
#include "graphics/sprite_mgr.h"
#include "platform/gpu_sprite.h"
#include "platform/text.h"
#include "sound/sound_mgr.h"
#include "sound/sound_table.h"
#include "tests/game/game_folder.h"
#include "tests/sound/sound_fixtures.h"
#include "tools/lib/psd_writer.h"
#include "tools/lib/stg_writer.h"

namespace {

using namespace options;

// The single-precision value nearest 276 + 7.1 i, read from its decimal.
float KnobX(int i) {
  const int tenths = 2760 + 71 * i;
  std::string s = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
  return std::strtof(s.c_str(), nullptr);
}

TEST(OptionLayout, RangesAndPositions) {
  struct Case {
    const char* what;
    OptionCursors in;
    bool result;
    int32_t row, difficulty, volumeRow, padRow, stage;
    int32_t index[3];
  };
  auto c = [](int32_t row, int32_t diff, int32_t vrow, int32_t prow, int32_t stage, int32_t i0, int32_t i1,
              int32_t i2) {
    OptionCursors o;
    o.Row = row;
    o.Difficulty = diff;
    o.VolumeRow = vrow;
    o.PadRow = prow;
    o.PracticeStage = stage;
    o.VolumeIndex[0] = i0;
    o.VolumeIndex[1] = i1;
    o.VolumeIndex[2] = i2;
    return o;
  };
  const Case cases[] = {
      {"in range", c(2, 1, 1, 3, 1, 0, 10, 20), true, 2, 1, 1, 3, 1, {0, 10, 20}},
      {"row and difficulty wrap, silently", c(6, 3, 0, 0, 0, 0, 0, 0), true, 0, 0, 0, 0, 0, {0, 0, 0}},
      {"row and difficulty wrap back", c(-1, -1, 0, 0, 0, 0, 0, 0), true, 5, 2, 0, 0, 0, {0, 0, 0}},
      {"volume line clamps low", c(0, 0, -1, 0, 0, 0, 0, 0), false, 0, 0, 0, 0, 0, {0, 0, 0}},
      {"volume line clamps high", c(0, 0, 3, 0, 0, 0, 0, 0), false, 0, 0, 2, 0, 0, {0, 0, 0}},
      {"indices clamp without a false", c(0, 0, 0, 0, 0, -5, 21, 99), true, 0, 0, 0, 0, 0, {0, 20, 20}},
      {"button line clamps", c(0, 0, 0, 6, 0, 0, 0, 0), false, 0, 0, 0, 5, 0, {0, 0, 0}},
      {"button line clamps low", c(0, 0, 0, -1, 0, 0, 0, 0), false, 0, 0, 0, 0, 0, {0, 0, 0}},
      {"stage wraps past the last", c(0, 0, 0, 0, kPracticeStages, 0, 0, 0), false, 0, 0, 0, 0, 0, {0, 0, 0}},
      {"stage wraps below the first", c(0, 0, 0, 0, -1, 0, 0, 0), false, 0, 0, 0, 0, kPracticeStages - 1,
       {0, 0, 0}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    OptionCursors o = t.in;
    EXPECT_EQ(o.Layout(), t.result);
    EXPECT_EQ(o.Row, t.row);
    EXPECT_EQ(o.Difficulty, t.difficulty);
    EXPECT_EQ(o.VolumeRow, t.volumeRow);
    EXPECT_EQ(o.PadRow, t.padRow);
    EXPECT_EQ(o.PracticeStage, t.stage);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(o.VolumeIndex[k], t.index[k]);
  }

  // Every position from the table.
  const float rowY[6] = {131, 199, 320, 536, 572, 637};
  const float diffX[3] = {175, 265, 378};
  for (int32_t row = 0; row < 6; ++row) {
    OptionCursors o;
    o.Row = row;
    o.Difficulty = row % 3;
    o.VolumeRow = row % 3;
    o.PadRow = row;
    o.PracticeStage = row % kPracticeStages;
    o.VolumeIndex[0] = row;
    o.VolumeIndex[1] = 20 - row;
    o.VolumeIndex[2] = 7 + row;
    o.Layout();
    EXPECT_EQ(o.RowPos.x, 116.0f);
    EXPECT_EQ(o.RowPos.y, rowY[row]);
    EXPECT_EQ(o.DifficultyPos.x, diffX[row % 3]);
    EXPECT_EQ(o.DifficultyPos.y, 162.0f);
    EXPECT_EQ(o.VolumeRowPos.x, 150.0f);
    EXPECT_EQ(o.VolumeRowPos.y, 226.0f + 30.0f * float(row % 3));
    EXPECT_EQ(o.PadRowPos.x, 150.0f);
    EXPECT_EQ(o.PadRowPos.y, 354.0f + 30.0f * float(row));
    EXPECT_EQ(o.PracticeStagePos.x, kPracticeX[row % kPracticeStages]);
    EXPECT_EQ(o.PracticeStagePos.y, 603.0f);
    EXPECT_EQ(o.RowPos.z, 0.0f);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(o.KnobPos[k].x, KnobX(o.VolumeIndex[k]));
      EXPECT_EQ(o.KnobPos[k].y, 226.0f + 30.0f * float(k));
    }
  }
  for (int i = 0; i < kVolumeLevels; ++i) EXPECT_EQ(kKnobX[i], KnobX(i)) << i;
}

TEST(OptionButtons, SingleButtonsAndTheirNumbers) {
  struct Case {
    uint32_t mask;
    bool single;
    const char* text;
  };
  const Case cases[] = {{0, false, nullptr},  {1, false, nullptr}, {2, true, "02"},     {4, true, "03"},
                        {8, true, "04"},      {16, true, "05"},    {32, true, "06"},    {64, true, "07"},
                        {128, true, "08"},    {256, true, "09"},   {512, true, "10"},   {3, false, nullptr},
                        {1024, false, nullptr}, {6, false, nullptr}, {0x80000000u, false, nullptr}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsSingleButton(c.mask), c.single) << c.mask;
    const char* t = GetButtonNumberText(c.mask);
    if (c.text)
      EXPECT_STREQ(t, c.text) << c.mask;
    else
      EXPECT_EQ(t, nullptr) << c.mask;
  }
}

// Game_Main's helpers on the process object (no game folder needed).
class OptionHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ = GetGameMain();
    for (int i = 0; i < InputMgr::kPadKeys; ++i) saved_[i] = g_->m_Input->m_PadMask[i];
    for (int i = 0; i < InputMgr::kPadKeys; ++i) g_->m_Input->m_PadMask[i] = 1u << i;
    plat::SetDebugSink(&debug_);
  }
  void TearDown() override {
    for (int i = 0; i < InputMgr::kPadKeys; ++i) g_->m_Input->m_PadMask[i] = saved_[i];
    plat::SetDebugSink(nullptr);
  }
  std::vector<uint32_t> Masks() const {
    return std::vector<uint32_t>(g_->m_Input->m_PadMask, g_->m_Input->m_PadMask + InputMgr::kPadKeys);
  }
  struct Lines final : plat::DebugSink {
    void Write(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
  } debug_;
  Game_Main* g_ = nullptr;
  uint32_t saved_[InputMgr::kPadKeys] = {};
};

TEST_F(OptionHelpers, AssigningATakenButtonSwaps) {
  EXPECT_TRUE(g_->AssignPadButton(0, 8));  // S's button: Z and S swap
  EXPECT_EQ(Masks(), (std::vector<uint32_t>{8, 2, 4, 1, 16, 32}));
  EXPECT_TRUE(g_->AssignPadButton(5, 512));  // nobody has button 10
  EXPECT_EQ(Masks(), (std::vector<uint32_t>{8, 2, 4, 1, 16, 512}));
  EXPECT_TRUE(g_->AssignPadButton(1, 2));  // its own button: nothing changes
  EXPECT_EQ(Masks(), (std::vector<uint32_t>{8, 2, 4, 1, 16, 512}));
  // Refused: no such action, or not exactly one of buttons 1 to 10.
  for (auto [action, mask] : std::vector<std::pair<int32_t, uint32_t>>{
           {6, 2}, {-1, 2}, {0, 0}, {0, 3}, {0, 1024}, {2, 0xFFFFFFFFu}}) {
    EXPECT_FALSE(g_->AssignPadButton(action, mask)) << action << " " << mask;
  }
  EXPECT_EQ(Masks(), (std::vector<uint32_t>{8, 2, 4, 1, 16, 512}));
}

TEST_F(OptionHelpers, VolumesByLevelIndex) {
  DS8_CSoundMgr* s = g_->m_SoundMgr;
  const std::vector<float>& levels = g_->Settings->VolumeLevelList;
  s->SetMasterVolume(0.5f);
  s->SetSeVolume(0.5f);
  s->SetBgmVolume(0.5f);
  EXPECT_TRUE(g_->SetIndexVolume(16, kMasterVolume));
  EXPECT_TRUE(g_->SetIndexVolume(0, kSeVolume));
  EXPECT_TRUE(g_->SetIndexVolume(20, kBgmVolume));
  EXPECT_EQ(s->GetMasterVolume(), levels[16]);
  EXPECT_EQ(s->GetMasterVolume(), 0.92f);
  EXPECT_EQ(s->GetSeVolume(), 0.0f);
  EXPECT_EQ(s->GetBgmVolume(), 1.0f);
  // Outside the levels: false, nothing changes, nothing said.
  EXPECT_FALSE(g_->SetIndexVolume(-1, kMasterVolume));
  EXPECT_FALSE(g_->SetIndexVolume(21, kBgmVolume));
  EXPECT_EQ(s->GetMasterVolume(), 0.92f);
  EXPECT_EQ(s->GetBgmVolume(), 1.0f);
  EXPECT_TRUE(debug_.lines.empty());
  // An unknown kind is logged and changes nothing.
  EXPECT_TRUE(g_->SetIndexVolume(3, 4));
  EXPECT_TRUE(g_->SetIndexVolume(3, 0));
  EXPECT_EQ(debug_.lines, (std::vector<std::string>{"Error!!:SetIndexVolume[4]", "Error!!:SetIndexVolume[0]"}));
  EXPECT_EQ(s->GetMasterVolume(), 0.92f);
  EXPECT_EQ(s->GetSeVolume(), 0.0f);
  EXPECT_EQ(s->GetBgmVolume(), 1.0f);
}

// What one call queues: eight cursors in order (the hidden one left out),
// the edited row's value cursor at full colour, then the button numbers.
TEST_F(OptionHelpers, MenuQueuesCursorsAndNumbers) {
  DX9_CSpriteMgr* sprites = g_->m_SpriteMgr;
  Font_Debug* font = g_->m_FontDebug;
  const int32_t oldCursors[4] = {g_->CursorSprite[0], g_->CursorSprite[1], g_->CursorSprite[2],
                                 g_->CursorSprite[3]};
  g_->CursorSprite[0] = 10;
  g_->CursorSprite[1] = 11;
  g_->CursorSprite[2] = 12;
  OptionCursors& o = g_->Options;
  const OptionCursors oldOptions = o;
  o = OptionCursors{};
  o.Row = 2;
  o.Difficulty = 2;
  o.VolumeRow = 1;
  o.VolumeIndex[0] = 16;
  o.VolumeIndex[1] = 0;
  o.VolumeIndex[2] = 20;
  o.PadRow = 4;
  o.PracticeStage = 1;
  o.Layout();
  uint32_t* masks = g_->m_Input->m_PadMask;
  masks[1] = 512;
  masks[2] = 3;  // no number for several buttons
  masks[5] = 0;

  struct Want {
    int32_t id;
    float x, y;
  };
  const Want all[8] = {{10, 116, 320}, {11, 378, 162},     {11, 150, 256}, {12, 389.6f, 226},
                       {12, 276, 256}, {12, 418, 286},     {11, 150, 474}, {11, kPracticeX[1], 603}};
  const int32_t edits[] = {kEditNone, kEditDifficulty, kEditVolumes, kEditButtons, kEditPractice};
  const int32_t valueCursor[] = {-1, kCursorDifficulty, kCursorVolumeLine, kCursorPadLine, kCursorStage};
  for (int32_t hidden = -1; hidden < 8; ++hidden) {
    for (size_t e = 0; e < std::size(edits); ++e) {
      SCOPED_TRACE("hidden " + std::to_string(hidden) + " edited " + std::to_string(edits[e]));
      sprites->ClearReq();
      font->ClearCmds();
      g_->DrawOptionMenu(edits[e], hidden);
      std::vector<ReqSprite> got;
      for (int32_t i = 0; i < sprites->m_Req.Count(); ++i) got.push_back(sprites->m_Req[i]);
      ASSERT_EQ(got.size(), hidden < 0 ? 8u : 7u);
      size_t n = 0;
      for (int32_t i = 0; i < 8; ++i) {
        if (i == hidden) continue;
        const ReqSprite& r = got[n++];
        EXPECT_EQ(r.id, all[i].id) << i;
        EXPECT_EQ(r.x, all[i].x) << i;
        EXPECT_EQ(r.y, all[i].y) << i;
        EXPECT_EQ(r.z, 0.0f) << i;
        EXPECT_EQ(r.rotation, 0.0f);
        EXPECT_EQ(r.scaleX, 1.0f);
        EXPECT_EQ(r.scaleY, 1.0f);
        const bool value = i == kCursorDifficulty || i == kCursorVolumeLine || i == kCursorPadLine ||
                           i == kCursorStage;
        const uint32_t colour = !value || i == valueCursor[e] ? 0xFFFFFFFFu : 0x77FFFFFFu;
        EXPECT_EQ(r.colour, colour) << i;
      }
      // Colour, scale, then a position and a text per numbered action.
      std::vector<std::string> cmds;
      for (int32_t i = 0; i < font->m_Cmds.Count(); ++i) {
        const FontCmd& c = font->m_Cmds[i];
        if (c.kind == 'C') cmds.push_back("C " + std::to_string(c.colour));
        if (c.kind == 'S') cmds.push_back("S " + std::to_string(c.scaleX) + " " + std::to_string(c.scaleY));
        if (c.kind == 'P') cmds.push_back("P " + std::to_string(int(c.penX)) + " " + std::to_string(int(c.penY)));
        if (c.kind == 'D') cmds.push_back(c.text);
      }
      EXPECT_EQ(cmds, (std::vector<std::string>{"C 4294967295", "S 1.000000 1.000000", "P 410 377", "01",
                                                "P 410 407", "10", "P 410 467", "04", "P 410 497", "05"}));
    }
  }
  masks[1] = 2;
  masks[2] = 4;
  masks[5] = 32;
  o = oldOptions;
  for (int i = 0; i < 4; ++i) g_->CursorSprite[i] = oldCursors[i];
  sprites->ClearReq();
  font->ClearCmds();
}

// ---- the menu in a running game ----

constexpr int32_t kOptionsPicture = 0;
constexpr int32_t kCursorIds[3] = {1, 2, 3};
// Sound d plays on track d: the flow table names the decide, cursor,
// music and test sounds by their numbers.
constexpr int kDecide = 20, kCursor = 21, kMusic = 25, kTest = 26;
constexpr int kSounds = 32;

std::vector<uint32_t> Pixels(int32_t w, int32_t h, uint32_t c) { return std::vector<uint32_t>(size_t(w) * h, c); }

std::vector<uint8_t> OptionsStage() {
  tools::StgWriter w;
  w.Header(8);
  tools::StgCharaW info;
  info.name = "BRASSWREN_INFO";
  info.className = "BRASSWREN(設定)";
  info.pairs = {{"I017", std::to_string(kOptionsPicture)}, {"I022", std::to_string(kCursorIds[0])},
                {"I023", std::to_string(kCursorIds[1])},   {"I024", std::to_string(kCursorIds[2])},
                {"I020", std::to_string(kDecide)},         {"I021", std::to_string(kCursor)},
                {"I025", std::to_string(kMusic)},          {"I026", std::to_string(kTest)}};
  w.Chara({info});
  w.Sprite({{"options.psd", "options"}, {"cursor.psd", "c1"}, {"cursor.psd", "c2"}, {"cursor.psd", "c3"}});
  w.End();
  return w.Take();
}

class OptionsMenu : public flowtest::GameFolder {
 protected:
  void SetUp() override {
    GameFolder::SetUp();
    PutFile("ArcFiles/STGData/stg/BrassWren.stg", OptionsStage());
    PutFile("ArcFiles/STGData/texture/options.psd",
            tools::WritePsdLayers(64, 36, {tools::PsdLayerFromArgb("options", 0, 0, 64, 36, Pixels(64, 36, ~0u), 1)}));
    PutFile("ArcFiles/STGData/texture/cursor.psd",
            tools::WritePsdLayers(30, 30, {tools::PsdLayerFromArgb("c1", 0, 0, 30, 30, Pixels(30, 30, ~0u), 1),
                                           tools::PsdLayerFromArgb("c2", 0, 0, 20, 20, Pixels(20, 20, ~0u), 1),
                                           tools::PsdLayerFromArgb("c3", 0, 0, 16, 16, Pixels(16, 16, ~0u), 1)}));
    for (int d = 0; d < kSounds; ++d) {
      const std::string file = "s" + std::to_string(d) + ".ogg";
      sound_.files["snd\\" + file] = ToneOgg(0.05);
      auto def = std::make_unique<SoundDef>();
      def->file = file;
      def->track = d;
      def->loops = 1;
      table_.AddDef(std::move(def));
    }
    plat::SetDebugSink(&debug_);
  }
  void TearDown() override {
    if (game_) game_->m_SoundTable = oldTable_;
    plat::SetDebugSink(nullptr);
    GameFolder::TearDown();
  }
  // Started and loaded, then straight into the options menu from the title.
  void Open() {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntil(1));
    oldTable_ = game_->m_SoundTable;
    game_->m_SoundTable = &table_;  // sound d on track d, seen by the test
    game_->State = 13;
    states_.clear();
    heard_.clear();
    ASSERT_TRUE(Run(17));
    EXPECT_EQ(Visited(), (std::vector<int32_t>{15, 16, 17}));
    EXPECT_EQ(heard_, std::set<int>{kMusic});
  }
  // One frame 100 ms after the last (past the sound start filter); played
  // holds the sounds started in it.
  void Step() {
    clock_.Advance(100);
    Frame();
    played_.clear();
    for (int d = 0; d < kSounds; ++d) {
      DS8_CSoundTrack* t = sound_.Track(d);
      const int32_t st = t->GetState();
      if (st == DS8_CSoundTrack::kStart || st == DS8_CSoundTrack::kRestart) {
        played_.insert(d);
        heard_.insert(d);
      }
      if (st == DS8_CSoundTrack::kIdle) continue;
      t->RequestStop();
      t->Pass();
    }
  }
  void Key(int vk) {
    heard_.clear();
    keys_.SetKey(vk, true);
    Step();
    keys_.SetKey(vk, false);
    Step();  // released: the next press is a new one
  }
  bool Run(int32_t state, int maxFrames = 500) {
    const long long deadline = bwtest::NowMs() + kLoadBoundMs;
    for (int i = 0; i < maxFrames && running_;) {
      if (game_->State == state) return true;
      Step();
      if (!WaitingOnLoaders(deadline)) ++i;
    }
    return game_->State == state;
  }
  bool Played(int d) const { return played_.count(d) != 0; }
  std::string SettingPath() const {
    return root_ + "/Documents/" + std::string(reinterpret_cast<const char*>(u8"ブラス・レン")) + "/setting.dat";
  }
  bool Saved(SettingData* d) {
    std::vector<uint8_t> bytes;
    return plat::ReadWholeFile(SettingPath(), bytes) && DecodeSettingFile(bytes.data(), bytes.size(), d);
  }
  std::vector<uint32_t> Masks() const {
    return std::vector<uint32_t>(game_->m_Input->m_PadMask, game_->m_Input->m_PadMask + InputMgr::kPadKeys);
  }

  struct Lines final : plat::DebugSink {
    void Write(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
  } debug_;
  FakeSoundMgr sound_;
  SoundTable table_{&sound_.mgr};
  SoundTable* oldTable_ = nullptr;
  std::set<int> played_;  // in the last step
  std::set<int> heard_;   // since the test cleared it
};

constexpr int kUp = plat::kVkUp, kDown = plat::kVkDown, kLeft = plat::kVkLeft, kRight = plat::kVkRight;

TEST_F(OptionsMenu, RowsWrapAndTheDifficultyTakesEffectAtOnce) {
  Open();
  PlayRecord* rec = game_->m_PlayRecord;
  const OptionCursors& o = game_->Options;
  EXPECT_EQ(game_->TextOnTop, 0);
  EXPECT_EQ(game_->OptionSprite, kOptionsPicture);
  EXPECT_EQ(o.Difficulty, 1);
  EXPECT_EQ(o.RowPos.y, 131.0f);

  // Up on the difficulty row wraps to the exit row; Down comes back.
  Key(kUp);
  EXPECT_EQ(game_->State, 16);
  EXPECT_EQ(o.Row, kRowExit);
  EXPECT_EQ(o.RowPos.y, 637.0f);
  EXPECT_EQ(heard_, std::set<int>{kCursor});
  Key(kDown);
  EXPECT_EQ(game_->State, 17);
  EXPECT_EQ(o.Row, kRowDifficulty);

  const int32_t steps[][3] = {{kRight, 2, 378}, {kRight, 0, 175}, {kLeft, 2, 378}, {kLeft, 1, 265}};
  for (const auto& s : steps) {
    Key(s[0]);
    EXPECT_EQ(game_->State, 17);
    EXPECT_EQ(o.Difficulty, s[1]);
    EXPECT_EQ(rec->Difficulty, s[1]);
    EXPECT_EQ(o.DifficultyPos.x, float(s[2]));
    EXPECT_EQ(heard_, std::set<int>{kCursor});
  }
  EXPECT_FALSE(plat::FileExists(SettingPath()));  // nothing is written inside the menu
}

TEST_F(OptionsMenu, VolumesAndTheLinesBetweenRows) {
  Open();
  OptionCursors& o = game_->Options;
  DS8_CSoundMgr* s = game_->m_SoundMgr;
  const std::vector<float>& levels = game_->Settings->VolumeLevelList;
  Key(kDown);
  ASSERT_EQ(game_->State, 18);
  EXPECT_EQ(o.VolumeRow, 0);
  EXPECT_EQ(o.VolumeIndex[0], 16);  // the default master volume, 0.92

  // Master: up to the top; Right at 20 keeps 20 and still plays the test sound.
  for (int want : {17, 18, 19, 20, 20}) {
    Key(kRight);
    EXPECT_EQ(o.VolumeIndex[0], want);
    EXPECT_EQ(s->GetMasterVolume(), levels[size_t(want)]);
    EXPECT_EQ(o.KnobPos[0].x, KnobX(want));
    EXPECT_EQ(heard_, (std::set<int>{kCursor, kTest}));
  }
  // Effects: the test sound too.
  Key(kDown);
  EXPECT_EQ(o.VolumeRow, 1);
  EXPECT_EQ(o.VolumeRowPos.y, 256.0f);
  Key(kLeft);
  EXPECT_EQ(o.VolumeIndex[1], 19);
  EXPECT_EQ(s->GetSeVolume(), 0.98f);
  EXPECT_EQ(heard_, (std::set<int>{kCursor, kTest}));
  // Music: no test sound, the options music plays meanwhile.
  Key(kDown);
  EXPECT_EQ(o.VolumeRow, 2);
  Key(kLeft);
  EXPECT_EQ(o.VolumeIndex[2], 19);
  EXPECT_EQ(s->GetBgmVolume(), 0.98f);
  EXPECT_EQ(heard_, std::set<int>{kCursor});
  o.VolumeIndex[2] = 0;
  Key(kLeft);  // Left at 0 keeps 0
  EXPECT_EQ(o.VolumeIndex[2], 0);
  EXPECT_EQ(s->GetBgmVolume(), 0.0f);
  EXPECT_EQ(s->GetMasterVolume(), 1.0f);  // the other lines as they were
  EXPECT_EQ(s->GetSeVolume(), 0.98f);
  EXPECT_EQ(game_->State, 18);

  // Down on the music line: the buttons row at its line (0, entered through
  // the title); Up on its first line: back to the music line.
  Key(kDown);
  ASSERT_EQ(game_->State, 19);
  EXPECT_EQ(o.Row, kRowButtons);
  EXPECT_EQ(o.PadRow, 0);
  EXPECT_EQ(o.VolumeRow, 2);
  Key(kUp);
  ASSERT_EQ(game_->State, 18);
  EXPECT_EQ(o.Row, kRowVolumes);
  EXPECT_EQ(o.VolumeRow, 2);
  Key(kDown);
  ASSERT_EQ(game_->State, 19);
  // Through the six lines to the reset row, and up again to the last line.
  for (int line = 1; line < 6; ++line) {
    Key(kDown);
    EXPECT_EQ(o.PadRow, line);
    EXPECT_EQ(o.PadRowPos.y, 354.0f + 30.0f * float(line));
  }
  Key(kDown);
  EXPECT_EQ(game_->State, 16);
  EXPECT_EQ(o.Row, kRowReset);
  Key(kUp);
  EXPECT_EQ(game_->State, 19);
  EXPECT_EQ(o.PadRow, 5);
}

// Up and Down in one frame: on a middle volume line the Up moves and the
// Down follows; on the first line the Up leaves the row.
TEST_F(OptionsMenu, UpAndDownInOneFrame) {
  Open();
  OptionCursors& o = game_->Options;
  Key(kDown);
  Key(kDown);
  ASSERT_EQ(o.VolumeRow, 1);
  keys_.SetKey(kUp, true);
  keys_.SetKey(kDown, true);
  Step();
  EXPECT_EQ(game_->State, 18);
  EXPECT_EQ(o.VolumeRow, 1);
  keys_.ReleaseAll();
  Step();
  o.VolumeRow = 0;
  keys_.SetKey(kUp, true);
  keys_.SetKey(kDown, true);
  Step();
  EXPECT_EQ(game_->State, 17);
  EXPECT_EQ(o.Row, kRowDifficulty);
  EXPECT_EQ(o.VolumeRow, 0);
  keys_.ReleaseAll();
}

TEST_F(OptionsMenu, JoystickButtonsAreAssignedOneAtATime) {
  Open();
  OptionCursors& o = game_->Options;
  for (int i = 0; i < 4; ++i) Key(kDown);
  ASSERT_EQ(game_->State, 19);
  ASSERT_EQ(o.PadRow, 0);
  auto joy = [&](bool present, uint32_t buttons) {
    plat::JoyInfo j;
    j.x = j.y = j.z = 32767;  // centred: no direction held
    j.buttons = buttons;
    keys_.SetJoystick(present, j);
    heard_.clear();
    Step();
    EXPECT_EQ(game_->State, 19);
  };
  auto numbers = [&] {
    std::vector<std::string> out;
    const Font_Debug* f = game_->m_FontDebug;
    for (int32_t i = 0; i < f->m_Cmds.Count(); ++i) {
      const FontCmd& c = f->m_Cmds[i];
      if (c.kind == 'P') out.push_back(std::to_string(int(c.penY)));
      if (c.kind == 'D') out.back() += std::string(" ") + c.text;
    }
    return out;
  };
  const std::vector<uint32_t> defaults = {1, 2, 4, 8, 16, 32};

  // Button 3 on Z's line: Z takes it, C (which had it) takes button 1.
  joy(true, 4);
  EXPECT_EQ(Masks(), (std::vector<uint32_t>{4, 2, 1, 8, 16, 32}));
  EXPECT_EQ(heard_, std::set<int>{kCursor});
  joy(true, 4);  // held: assigned once; both lines show their new numbers
  EXPECT_TRUE(heard_.empty());
  EXPECT_EQ(numbers(), (std::vector<std::string>{"377 03", "407 02", "437 01", "467 04", "497 05", "527 06"}));
  // Released, several at once, a button past 10, gone: nothing.
  for (auto [present, buttons] : std::vector<std::pair<bool, uint32_t>>{
           {true, 0}, {true, 8 | 16}, {true, 1024}, {false, 2}, {true, 3}}) {
    joy(present, buttons);
    EXPECT_EQ(Masks(), (std::vector<uint32_t>{4, 2, 1, 8, 16, 32})) << buttons;
    EXPECT_TRUE(heard_.empty()) << buttons;
  }
  // Plugged in again: button 1 goes back to Z, button 3 to C.
  joy(true, 1);
  EXPECT_EQ(Masks(), defaults);
  // Another line: button 10 on Space's line.
  joy(true, 0);
  for (int i = 0; i < 5; ++i) Key(kDown);
  ASSERT_EQ(o.PadRow, 5);
  joy(true, 512);
  EXPECT_EQ(Masks(), (std::vector<uint32_t>{1, 2, 4, 8, 16, 512}));
  joy(true, 512);
  EXPECT_EQ(numbers().back(), "527 10");
  keys_.SetJoystick(false);
}

TEST_F(OptionsMenu, ResetRestoresPlaySettingsAtOnceAndWritesOnLeaving) {
  Open();
  PlayRecord* rec = game_->m_PlayRecord;
  OptionCursors& o = game_->Options;
  DS8_CSoundMgr* s = game_->m_SoundMgr;
  Key(kRight);  // Hard
  Key(kDown);
  Key(kLeft);
  Key(kLeft);  // master 0.88
  ASSERT_EQ(o.VolumeIndex[0], 14);
  game_->AssignPadButton(0, 512);
  s->SetBgmVolume(0.5f);
  game_->WndMain->m_Windowed = 0;
  game_->WndMain->m_Letterbox = 0;
  rec->ScreenSize = 2;
  rec->SimpleBg = 7;  // not 1, which full screen writes too
  // Up through difficulty, exit and practice to the reset row.
  for (int i = 0; i < 4; ++i) Key(kUp);
  ASSERT_EQ(game_->State, 16);
  ASSERT_EQ(o.Row, kRowReset);

  Key('Z');
  EXPECT_EQ(game_->State, 16);
  EXPECT_EQ(heard_, std::set<int>{kDecide});
  EXPECT_EQ(rec->Difficulty, 1);
  EXPECT_EQ(Masks(), (std::vector<uint32_t>{1, 2, 4, 8, 16, 32}));
  EXPECT_EQ(s->GetMasterVolume(), 0.92f);
  EXPECT_EQ(s->GetSeVolume(), 1.0f);
  EXPECT_EQ(s->GetBgmVolume(), 1.0f);
  // Shown at once: the cursors follow.
  EXPECT_EQ(o.Difficulty, 1);
  EXPECT_EQ(o.DifficultyPos.x, 265.0f);
  EXPECT_EQ(o.VolumeIndex[0], 16);
  EXPECT_EQ(o.VolumeIndex[2], 20);
  EXPECT_EQ(o.KnobPos[0].x, KnobX(16));
  // The display settings stay; nothing is written yet.
  EXPECT_EQ(game_->WndMain->m_Windowed, 0);
  EXPECT_EQ(game_->WndMain->m_Letterbox, 0);
  EXPECT_EQ(rec->ScreenSize, 2);
  EXPECT_EQ(rec->SimpleBg, 7);
  EXPECT_FALSE(plat::FileExists(SettingPath()));

  // Leave by the exit row: the row cursor blinks in place of the menu's.
  Key(kDown);
  ASSERT_EQ(game_->State, 20);
  Key(kDown);
  ASSERT_EQ(game_->State, 16);
  ASSERT_EQ(o.Row, kRowExit);
  keys_.SetKey('Z', true);
  Step();
  keys_.SetKey('Z', false);
  ASSERT_EQ(game_->State, 21);
  EXPECT_EQ(game_->HiddenCursor, kCursorRow);
  Step();
  int rowCursors = 0;
  for (int32_t i = 0; i < game_->m_SpriteMgr->m_Req.Count(); ++i)
    if (game_->m_SpriteMgr->m_Req[i].id == kCursorIds[0]) ++rowCursors;
  EXPECT_EQ(rowCursors, 1);  // the blink's alone
  states_.clear();
  ASSERT_TRUE(Run(7));
  EXPECT_EQ(Visited(), (std::vector<int32_t>{21, 22, 7}));
  SettingData d;
  ASSERT_TRUE(Saved(&d));
  EXPECT_EQ(d.difficulty, 1);
  EXPECT_EQ(d.masterVolume, 0.92f);
  EXPECT_EQ(d.bgmVolume, 1.0f);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(d.padButton[i], 1 << i);
  EXPECT_EQ(d.fullScreen, 1);
  EXPECT_EQ(d.aspectAdjust, 0);
  EXPECT_EQ(d.screenSizeIndex, 2);
  EXPECT_EQ(d.simpleBackground, 7);
  EXPECT_EQ(s->GetMasterVolume(), 0.92f);  // the sound fade gave it back
  game_->WndMain->m_Windowed = 1;
  game_->WndMain->m_Letterbox = 1;
  rec->ScreenSize = 0;
  rec->SimpleBg = 0;
}

// Practice saves the settings before the game starts; after the stage the
// menu opens again at its practice row with the choice kept.
TEST_F(OptionsMenu, PracticeSavesThenStartsTheChosenStage) {
  Open();
  PlayRecord* rec = game_->m_PlayRecord;
  OptionCursors& o = game_->Options;
  Key(kLeft);  // Easy
  // Down through the volume and button lines to the practice row; the
  // lines stay where they were left for the next visit.
  for (int i = 0; i < 11; ++i) Key(kDown);
  ASSERT_EQ(game_->State, 20);
  ASSERT_EQ(o.VolumeRow, 2);
  ASSERT_EQ(o.PadRow, 5);
  EXPECT_EQ(o.Row, kRowPractice);
  const int32_t choices[][2] = {{kRight, 1}, {kRight, 2}, {kRight, 0}, {kLeft, 2}, {kRight, 0}, {kRight, 1}};
  for (const auto& c : choices) {
    Key(c[0]);
    EXPECT_EQ(o.PracticeStage, c[1]);
    EXPECT_EQ(o.PracticeStagePos.x, kPracticeX[c[1]]);
    EXPECT_EQ(heard_, std::set<int>{kCursor});
  }
  keys_.SetKey('Z', true);
  Step();
  keys_.SetKey('Z', false);
  ASSERT_EQ(game_->State, 21);
  EXPECT_EQ(game_->HiddenCursor, kCursorStage);
  EXPECT_EQ(game_->NextState, 29);
  EXPECT_EQ(rec->Stage, 2);
  states_.clear();
  ASSERT_TRUE(Run(29));
  EXPECT_EQ(Visited(), (std::vector<int32_t>{21, 22, 29}));
  SettingData d;
  ASSERT_TRUE(Saved(&d));  // before the practice game's first step
  EXPECT_EQ(d.difficulty, 0);
  Step();
  EXPECT_EQ(game_->State, 30);
  EXPECT_EQ(game_->Practice, 1);
  EXPECT_EQ(rec->Stage, 2);

  // The stage clear of a practice game leads to state 14.
  game_->State = 14;
  states_.clear();
  ASSERT_TRUE(Run(20));
  EXPECT_EQ(Visited(), (std::vector<int32_t>{15, 20}));
  EXPECT_EQ(o.Row, kRowPractice);
  EXPECT_EQ(o.PracticeStage, 1);
  EXPECT_EQ(o.VolumeRow, 2);
  EXPECT_EQ(o.PadRow, 5);
  EXPECT_EQ(o.RowPos.y, 572.0f);
  EXPECT_EQ(game_->TextOnTop, 0);
}

// A save folder that cannot be made: one diagnostic line, the settings stay
// in force, the game goes on to the title.
TEST_F(OptionsMenu, ASaveThatFailsIsReportedAndTheSettingsStay) {
  PutFile("Documents/" + std::string(reinterpret_cast<const char*>(u8"ブラス・レン")), {'x'});
  Open();
  Key(kRight);  // Hard
  Key(kUp);
  ASSERT_EQ(game_->Options.Row, kRowExit);
  debug_.lines.clear();
  keys_.SetKey('Z', true);
  Step();
  keys_.SetKey('Z', false);
  ASSERT_TRUE(Run(7));
  ASSERT_EQ(debug_.lines.size(), 1u);
  // The file and the cause, so a full disk and a read-only folder differ.
  EXPECT_EQ(debug_.lines[0], "setting.dat: cannot write " +
                                 plat::Utf8ToCp932(root_ + "/Documents/" +
                                                   std::string(reinterpret_cast<const char*>(u8"ブラス・レン"))) +
                                 "/setting.dat: Not a directory");
  EXPECT_EQ(game_->m_PlayRecord->Difficulty, 2);
  std::vector<uint8_t> blocker;
  ASSERT_TRUE(plat::ReadWholeFile(root_ + "/Documents/" + std::string(reinterpret_cast<const char*>(u8"ブラス・レン")),
                                  blocker));
  EXPECT_EQ(blocker, std::vector<uint8_t>{'x'});
}

// What the player sees at every picture size: the picture behind, the
// cursors and knobs at their places scaled to the picture, the value
// cursors dimmed but the edited row's, the button numbers.
class OptionsMenuSizes : public OptionsMenu, public ::testing::WithParamInterface<int> {};

TEST_P(OptionsMenuSizes, CursorsKnobsAndNumbersScaleWithThePicture) {
  const int size = GetParam();
  const int32_t widths[4] = {1280, 960, 800, 640}, heights[4] = {720, 540, 450, 360};
  SettingData d;
  InitSettingData(&d);
  d.screenSizeIndex = size;
  ASSERT_TRUE(SaveSettingData(d));
  Open();
  const plat::Viewport vp = game_->m_SpriteMgr->m_Sprite ? GetWndMain()->m_Device->GetViewport() : plat::Viewport{};
  ASSERT_EQ(int32_t(vp.width), widths[size]);
  ASSERT_EQ(int32_t(vp.height), heights[size]);
  const float sx = float(widths[size]) / 1280.0f, sy = float(heights[size]) / 720.0f;

  Key(kDown);  // volumes
  Key(kDown);  // effects line
  Key(kLeft);
  game_->AssignPadButton(2, 256);
  ASSERT_EQ(game_->State, 18);
  for (int i = 0; i < 40; ++i) Step();  // the fade-in is over
  gpu::Sprite* batch = game_->m_SpriteMgr->m_Sprite;
  batch->ClearBatches();
  Step();

  auto texture = [&](int32_t id) { return game_->m_SpriteMgr->GetSprite(id)->m_Texture; };
  struct Seen {
    float x, y;
    uint32_t colour;
    size_t batch;
  };
  auto seen = [&](gpu::Texture* t) {
    std::vector<Seen> out;
    for (size_t b = 0; b < batch->Batches().size(); ++b)
      for (const gpu::SpriteDrawRecord& r : batch->Batches()[b].draws)
        if (r.texture == t) {
          plat::Vec2 p = gpu::SpritePoint(r, 0, 0);
          out.push_back({p.x, p.y, r.colour, b});
        }
    return out;
  };
  auto expectAt = [&](const Seen& s, float x, float y, uint32_t colour, const char* what) {
    EXPECT_NEAR(s.x, x * sx, 1e-3) << what;
    EXPECT_NEAR(s.y, y * sy, 1e-3) << what;
    EXPECT_EQ(s.colour, colour) << what;
  };

  std::vector<Seen> picture = seen(texture(kOptionsPicture));
  ASSERT_EQ(picture.size(), 1u);
  expectAt(picture[0], 0, 0, 0xFFFFFFFF, "picture");
  std::vector<Seen> row = seen(texture(kCursorIds[0]));
  ASSERT_EQ(row.size(), 1u);
  expectAt(row[0], 116, 199, 0xFFFFFFFF, "row cursor");
  EXPECT_GT(row[0].batch, picture[0].batch);  // the picture is behind
  std::vector<Seen> values = seen(texture(kCursorIds[1]));
  ASSERT_EQ(values.size(), 4u);
  expectAt(values[0], 265, 162, 0x77FFFFFF, "difficulty");
  expectAt(values[1], 150, 256, 0xFFFFFFFF, "volume line");
  expectAt(values[2], 150, 354, 0x77FFFFFF, "button line");
  expectAt(values[3], kPracticeX[0], 603, 0x77FFFFFF, "stage");
  std::vector<Seen> knobs = seen(texture(kCursorIds[2]));
  ASSERT_EQ(knobs.size(), 3u);
  expectAt(knobs[0], KnobX(16), 226, 0xFFFFFFFF, "master knob");
  expectAt(knobs[1], KnobX(19), 256, 0xFFFFFFFF, "effects knob");
  expectAt(knobs[2], KnobX(20), 286, 0xFFFFFFFF, "music knob");

  // Two glyphs per number, 20 units apart; C's line shows button 9.
  std::vector<Seen> glyphs = seen(game_->m_FontDebug->m_Texture);
  ASSERT_EQ(glyphs.size(), 12u);
  for (int k = 0; k < 6; ++k) {
    expectAt(glyphs[size_t(2 * k)], 410, 377 + 30.0f * float(k), 0xFFFFFFFF, "number");
    expectAt(glyphs[size_t(2 * k + 1)], 430, 377 + 30.0f * float(k), 0xFFFFFFFF, "number");
  }
  game_->AssignPadButton(2, 4);
}

INSTANTIATE_TEST_SUITE_P(PictureSizes, OptionsMenuSizes, ::testing::Values(0, 1, 2, 3));

}  // namespace
