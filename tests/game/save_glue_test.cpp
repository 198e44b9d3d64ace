// Game_Main's save-data members against the running game's records.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "framework/input.h"
#include "framework/wnd_main.h"
#include "game/game_main.h"
#include "game/play_record.h"
#include "game/save_data.h"
#include "sound/sound_mgr.h"
#include "tests/game/save_home.h"
#include "tools/lib/save_writer.h"

namespace {

// Ties the temporary save folder of SaveDataTest to the game object. g_ is borrowed from
// GetGameMain and not freed here; each test sets the values it later checks.
class SaveGlueTest : public SaveDataTest {
 protected:
  void SetUp() override {
    // The base moves HOME to the temporary folder first; a save made before that would land in the
    // user's own folder.
    SaveDataTest::SetUp();
    g_ = GetGameMain();
  }
  // A running game with nothing at its defaults.
  void Scramble() {
    // Windowed 0 means full screen, so this is saved as fullScreen 1.
    g_->WndMain->m_Windowed = 0;
    g_->WndMain->m_Letterbox = 0;
    g_->m_PlayRecord->ScreenSize = 3;
    g_->m_PlayRecord->SimpleBg = 7;  // not 1, which full screen also writes
    g_->m_PlayRecord->Difficulty = 2;
    // Key 2 gets 0x100 << 2 = 0x400, where its default is 1 << 2 = 4.
    for (int i = 0; i < InputMgr::kPadKeys; ++i) g_->m_Input->m_PadMask[i] = 0x100u << i;
    g_->m_SoundMgr->SetMasterVolume(0.25f);
    g_->m_SoundMgr->SetSeVolume(0.5f);
    g_->m_SoundMgr->SetBgmVolume(0.75f);
  }
  // Decodes what is on disk now. A missing file gives no bytes, so the decode fails the test but
  // the caller still runs on.
  SettingData Saved() {
    std::vector<uint8_t> bytes = Get("setting.dat");
    SettingData d;
    // The fill makes a field that the decoder leaves unset show up as an odd value instead of a
    // plausible 0.
    std::memset(&d, 0x55, sizeof d);
    EXPECT_TRUE(DecodeSettingFile(bytes.data(), bytes.size(), &d));
    return d;
  }
  Game_Main* g_ = nullptr;
};

}  // namespace

TEST_F(SaveGlueTest, WithoutFilesTheGameStartsOnDefaultsAndWritesNothing) {
  // Moves every checked setting off its default, so the values below can only come from
  // ApplyDefaultSetting.
  Scramble();
  EXPECT_FALSE(g_->LoadSetting());
  EXPECT_EQ(g_->m_PlayRecord->Difficulty, 2);  // a failed load applies nothing
  g_->ApplyDefaultSetting();
  EXPECT_EQ(g_->WndMain->m_Windowed, 1);
  EXPECT_EQ(g_->WndMain->m_Letterbox, 1);
  EXPECT_EQ(g_->m_PlayRecord->ScreenSize, 0);
  EXPECT_EQ(g_->m_PlayRecord->SimpleBg, 0);
  EXPECT_EQ(g_->m_PlayRecord->Difficulty, 1);
  for (int i = 0; i < InputMgr::kPadKeys; ++i) EXPECT_EQ(g_->m_Input->m_PadMask[i], 1u << i);
  EXPECT_EQ(g_->m_SoundMgr->GetMasterVolume(), 0.92f);
  EXPECT_EQ(g_->m_SoundMgr->GetSeVolume(), 1.0f);
  EXPECT_EQ(g_->m_SoundMgr->GetBgmVolume(), 1.0f);

  g_->m_PlayRecord->Ranking[0].Name = "OLD";
  EXPECT_FALSE(g_->LoadScore());
  EXPECT_EQ(g_->m_PlayRecord->Ranking[0].Name, "OLD");
  g_->ApplyDefaultScore();
  for (int i = 0; i < PlayRecord::kRankRows; ++i) {
    EXPECT_EQ(g_->m_PlayRecord->Ranking[i].Name, "");
    // Row 0 holds 1000000 and each row below 100000 less, so row 9 ends at 100000.
    EXPECT_EQ(g_->m_PlayRecord->Ranking[i].Score, 1000000 - 100000 * i);
    EXPECT_EQ(g_->m_PlayRecord->Ranking[i].Stage, 0);
    EXPECT_EQ(g_->m_PlayRecord->Ranking[i].Extra, 1);
  }
  // SetUp makes only Documents, so the save folder would exist only if a load or a default had
  // created it.
  EXPECT_FALSE(plat::FileExists(Folder()));
}

TEST_F(SaveGlueTest, SettingsSaveAsZeroOrOneAndLoadBackIntoTheGame) {
  // A file with odd non-zero flags, reserved words and out-of-range volumes.
  SettingData odd;
  InitSettingData(&odd);
  // Both flags count as set when non-zero: 7 gives m_Windowed 0 and -3 gives m_Letterbox 1.
  odd.fullScreen = 7;
  odd.aspectAdjust = -3;
  odd.simpleBackground = 1;
  odd.screenSizeIndex = 2;
  odd.difficulty = 0;
  odd.reserved1[5] = 99;
  odd.padButton[5] = 0x40;
  // Volumes are held to 0 to 1 on their way into the game: 3.0 becomes 1.0 and -1.0 becomes 0.0.
  odd.masterVolume = 3.0f;
  odd.seVolume = -1.0f;
  Put("setting.dat", tools::WriteSettingFileBytes(odd));
  ASSERT_TRUE(g_->LoadSetting());
  EXPECT_EQ(g_->WndMain->m_Windowed, 0);
  EXPECT_EQ(g_->WndMain->m_Letterbox, 1);
  EXPECT_EQ(g_->m_PlayRecord->ScreenSize, 2);
  EXPECT_EQ(g_->m_PlayRecord->SimpleBg, 1);
  EXPECT_EQ(g_->m_PlayRecord->Difficulty, 0);
  EXPECT_EQ(g_->m_Input->m_PadMask[5], 0x40u);
  EXPECT_EQ(g_->m_SoundMgr->GetMasterVolume(), 1.0f);
  EXPECT_EQ(g_->m_SoundMgr->GetSeVolume(), 0.0f);

  // The save is built from the game's state, not from the old file: 7 and -3 come back as 1, and
  // the reserved 99 as 0.
  ASSERT_TRUE(g_->SaveSetting());
  SettingData d = Saved();
  EXPECT_EQ(d.fullScreen, 1);
  EXPECT_EQ(d.aspectAdjust, 1);
  EXPECT_EQ(d.reserved1[5], 0);
  EXPECT_EQ(d.masterVolume, 1.0f);
  EXPECT_EQ(d.padButton[5], 0x40);

  Scramble();
  ASSERT_TRUE(g_->SaveSetting());
  d = Saved();
  EXPECT_EQ(d.fullScreen, 1);
  EXPECT_EQ(d.aspectAdjust, 0);
  // Unlike the two display flags, this one is saved as it stands, not reduced to 0 or 1.
  EXPECT_EQ(d.simpleBackground, 7);
  EXPECT_EQ(d.screenSizeIndex, 3);
  EXPECT_EQ(d.difficulty, 2);
  EXPECT_EQ(d.padButton[2], 0x400);
  EXPECT_EQ(d.bgmVolume, 0.75f);
  // Defaults in between prove the load: ScreenSize drops to 0 and must return to 3 from the file.
  g_->ApplyDefaultSetting();
  ASSERT_TRUE(g_->LoadSetting());
  EXPECT_EQ(g_->m_PlayRecord->ScreenSize, 3);
  EXPECT_EQ(g_->m_SoundMgr->GetSeVolume(), 0.5f);
}

// Every field of the file goes to its own place in the game and is saved
// back from there: the file comes out byte for byte as it went in.
TEST_F(SaveGlueTest, EachSettingIsAppliedToItsOwnPlaceAndSavedBackFromIt) {
  Put("setting.dat", DistinctSettingsFile());
  ASSERT_TRUE(g_->LoadSetting());
  EXPECT_EQ(g_->WndMain->m_Windowed, 0);
  EXPECT_EQ(g_->WndMain->m_Letterbox, 0);
  EXPECT_EQ(g_->m_PlayRecord->SimpleBg, 7);
  EXPECT_EQ(g_->m_PlayRecord->ScreenSize, 3);
  EXPECT_EQ(g_->m_PlayRecord->Difficulty, 2);
  for (int i = 0; i < InputMgr::kPadKeys; ++i) EXPECT_EQ(g_->m_Input->m_PadMask[i], 16u << i) << i;
  EXPECT_EQ(g_->m_SoundMgr->GetMasterVolume(), 0.25f);
  EXPECT_EQ(g_->m_SoundMgr->GetSeVolume(), 0.5f);
  EXPECT_EQ(g_->m_SoundMgr->GetBgmVolume(), 0.75f);
  ASSERT_EQ(std::remove((Folder() + "/setting.dat").c_str()), 0);  // what is read next is the save's
  ASSERT_TRUE(g_->SaveSetting());
  // Comparing all the bytes also covers the header, the zero words between the fields and the
  // length.
  EXPECT_EQ(Get("setting.dat"), DistinctSettingsFile());
  g_->ApplyDefaultSetting();
}

// ResetSetting is narrower than ApplyDefaultSetting: window mode, letterbox, screen size and
// simple background stay, while difficulty, pad keys and volumes return to defaults.
TEST_F(SaveGlueTest, ResetKeepsTheDisplaySettings) {
  Scramble();
  g_->ResetSetting();
  EXPECT_EQ(g_->WndMain->m_Windowed, 0);
  EXPECT_EQ(g_->WndMain->m_Letterbox, 0);
  EXPECT_EQ(g_->m_PlayRecord->ScreenSize, 3);
  EXPECT_EQ(g_->m_PlayRecord->SimpleBg, 7);
  EXPECT_EQ(g_->m_PlayRecord->Difficulty, 1);
  EXPECT_EQ(g_->m_Input->m_PadMask[3], 8u);
  EXPECT_EQ(g_->m_SoundMgr->GetMasterVolume(), 0.92f);
  EXPECT_EQ(g_->m_SoundMgr->GetBgmVolume(), 1.0f);
}

TEST_F(SaveGlueTest, TheRankingRoundTripsThroughTheScoreFile) {
  g_->ApplyDefaultScore();
  PlayRecord* rec = g_->m_PlayRecord;
  // High bytes and trailing spaces must survive unchanged. The space after \xB3 also ends the hex
  // escape, which would otherwise swallow the A and B.
  rec->Ranking[0] = {"\xB1\xB2\xB3 AB  ", 1234567, 7, 5};
  // A name of blanks only must not come back as an empty one.
  rec->Ranking[9] = {"        ", 100, 3, 0};
  ASSERT_TRUE(g_->SaveScore());
  ScoreData file;
  ASSERT_TRUE(LoadScoreData(&file));
  // The file's list is longer than the game's ten rows; the rest must be written blank. The OR is
  // 0 only if all four numbers are.
  for (int i = 10; i < kScoreListSize; ++i) {
    EXPECT_EQ(file.Name[i], "");
    EXPECT_EQ(file.Score[i] | file.Stage[i] | file.Extra[i] | file.Spare[i], 0);
  }
  // Wipes the rows first, so that what is checked next was read from the file.
  g_->ApplyDefaultScore();
  ASSERT_TRUE(g_->LoadScore());
  EXPECT_EQ(rec->Ranking[0].Name, "\xB1\xB2\xB3 AB  ");
  EXPECT_EQ(rec->Ranking[0].Score, 1234567);
  EXPECT_EQ(rec->Ranking[0].Stage, 7);
  EXPECT_EQ(rec->Ranking[0].Extra, 5);
  EXPECT_EQ(rec->Ranking[9].Name, "        ");
  EXPECT_EQ(rec->Ranking[5].Score, 500000);
  // A damaged file leaves the table as it is.
  std::vector<uint8_t> bytes = Get("score.dat");
  // One byte short is enough for the load to be refused before it touches a row.
  bytes.pop_back();
  Put("score.dat", bytes);
  rec->Ranking[0].Name = "KEEP";
  EXPECT_FALSE(g_->LoadScore());
  EXPECT_EQ(rec->Ranking[0].Name, "KEEP");
}
