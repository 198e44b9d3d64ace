// Game_Main's save-data members: a settings record applied to the window
// object, the play record, the pad masks and the volumes, and taken back;
// the high-score table moved between the play record and "score.dat".
#include "framework/error_box.h"
#include "framework/input.h"
#include "framework/wnd_main.h"
#include "game/game_main.h"
#include "game/play_record.h"
#include "game/save_data.h"
#include "sound/sound_mgr.h"

namespace {

// The volume setters clamp to 0..1.
void ApplyVolumes(Game_Main* g, const SettingData& d) {
  g->m_SoundMgr->SetMasterVolume(d.masterVolume);
  g->m_SoundMgr->SetSeVolume(d.seVolume);
  g->m_SoundMgr->SetBgmVolume(d.bgmVolume);
}

// The part of a record that ResetSetting also uses: it leaves the window mode, letterbox, screen
// size and background choice as they are.
void ApplyPlay(Game_Main* g, const SettingData& d) {
  g->m_PlayRecord->Difficulty = d.difficulty;
  for (int i = 0; i < InputMgr::kPadKeys; ++i) g->m_Input->m_PadMask[i] = uint32_t(d.padButton[i]);
  ApplyVolumes(g, d);
}

void ApplyAll(Game_Main* g, const SettingData& d) {
  // The record stores full screen and the window object stores windowed, so the sense flips here
  // and again in SaveSetting; any nonzero fullScreen gives m_Windowed 0.
  g->WndMain->m_Windowed = d.fullScreen == 0 ? 1 : 0;
  g->WndMain->m_Letterbox = d.aspectAdjust != 0 ? 1 : 0;
  g->m_PlayRecord->ScreenSize = d.screenSizeIndex;
  g->m_PlayRecord->SimpleBg = d.simpleBackground;
  ApplyPlay(g, d);
}

// Only the first 10 of the 32 entries reach the play record; Spare has no place there and is
// dropped.
void CopyRows(const ScoreData& from, PlayRecord* to) {
  for (int i = 0; i < PlayRecord::kRankRows; ++i) {
    to->Ranking[i].Name = from.Name[i];
    to->Ranking[i].Score = from.Score[i];
    to->Ranking[i].Stage = from.Stage[i];
    to->Ranking[i].Extra = from.Extra[i];
  }
}

// Without a documents folder the path lookup has said so already.
void SayNotWritten(const char* file, bool (*getPath)(std::string*), const std::string& why) {
  const std::string failure = SaveFailure(getPath, why);
  if (!failure.empty()) DebugPrint("%s: cannot write %s", file, failure.c_str());
}

// Blank base for loading and saving: DecodeScoreFile leaves entries past a short list's count
// alone, so they come out as empty names and zeros.
ScoreData EmptyScoreData() {
  ScoreData d;
  for (int i = 0; i < kScoreListSize; ++i) d.Score[i] = d.Stage[i] = d.Extra[i] = d.Spare[i] = 0;
  return d;
}

}  // namespace

static_assert(PlayRecord::kRankRows == kScoreRows, "the score file carries the ten ranking rows");

bool Game_Main::LoadSetting() {
  SettingData d{};
  // The record is applied only after the whole file has decoded, so a failed load changes no
  // setting.
  if (!LoadSettingData(&d)) return false;
  ApplyAll(this, d);
  return true;
}

void Game_Main::ApplyDefaultSetting() {
  SettingData d;
  InitSettingData(&d);
  ApplyAll(this, d);
}

void Game_Main::ResetSetting() {
  SettingData d;
  InitSettingData(&d);
  ApplyPlay(this, d);
}

bool Game_Main::SaveSetting() {
  // Starts from zeros, so the reserved fields are written as 0 whatever the old file held.
  SettingData d{};
  d.fullScreen = WndMain->m_Windowed ? 0 : 1;
  d.aspectAdjust = WndMain->m_Letterbox ? 1 : 0;
  d.simpleBackground = m_PlayRecord->SimpleBg;
  d.screenSizeIndex = m_PlayRecord->ScreenSize;
  d.difficulty = m_PlayRecord->Difficulty;
  for (int i = 0; i < InputMgr::kPadKeys; ++i) d.padButton[i] = int32_t(m_Input->m_PadMask[i]);
  d.masterVolume = m_SoundMgr->GetMasterVolume();
  d.seVolume = m_SoundMgr->GetSeVolume();
  d.bgmVolume = m_SoundMgr->GetBgmVolume();
  std::string why;
  if (SaveSettingData(d, &why)) return true;
  // The settings stay in force for this run; the old file is left whole.
  SayNotWritten("setting.dat", GetSettingFilePath, why);
  return false;
}

bool Game_Main::LoadScore() {
  ScoreData d = EmptyScoreData();
  // A file with 3 entries in each list fills rows 0 to 2 and blanks rows 3 to 9; a bad file leaves
  // the ranking untouched.
  if (!LoadScoreData(&d)) return false;
  CopyRows(d, m_PlayRecord);
  return true;
}

void Game_Main::ApplyDefaultScore() {
  ScoreData d;
  InitScoreData(&d);
  CopyRows(d, m_PlayRecord);
}

bool Game_Main::SaveScore() {
  // Entries 10 to 31 and all of Spare are written blank, so values an old file had there are not
  // kept.
  ScoreData d = EmptyScoreData();
  for (int i = 0; i < PlayRecord::kRankRows; ++i) {
    d.Name[i] = m_PlayRecord->Ranking[i].Name;
    d.Score[i] = m_PlayRecord->Ranking[i].Score;
    d.Stage[i] = m_PlayRecord->Ranking[i].Stage;
    d.Extra[i] = m_PlayRecord->Ranking[i].Extra;
  }
  std::string why;
  if (SaveScoreData(d, &why)) return true;
  SayNotWritten("score.dat", GetScoreFilePath, why);
  return false;
}
