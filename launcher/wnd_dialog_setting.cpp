/*
 * Fills the settings dialog from the saved settings, writes the controls back, and carries out its
 * buttons: save, launch the game, reset the scores, open the save folder. The loop in
 * launcher/main.cpp polls events and hands them to DispatchDialogEvent, which recasts them as
 * window messages for MsgProc. m_hWnd also serves as the open flag: Attach sets it, CloseDialog
 * clears it, and the loop ends when it is null. The free functions at the end report failures in
 * message boxes, and ChooseLauncherFolder picks the working folder before the dialog exists.
 */
#include "launcher/wnd_dialog_setting.h"

#include <unistd.h>

#include <cstdio>

#include "framework/display_modes.h"
#include "framework/error_box.h"
#include "framework/file_util.h"
#include "game/setting_table.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/text.h"

namespace {

constexpr char kCheckBoxMissing[] = "0082: チェックボックスの初期化2に失敗";
constexpr char kComboMissing[] = "0062: コンボボックスの初期化2に失敗";
constexpr char kEditMissing[] = "0091: エディットボックスの初期化2に失敗";
constexpr char kSettingsNotSaved[] = "設定を保存できませんでした";
constexpr char kScoresNotReset[] = "ハイスコアデータをリセットできませんでした";

// A save that failed with the path known: a box names the file and the
// cause. Without a documents folder the lookup has said so on stderr.
bool SayNotSaved(const char* what, bool (*getPath)(std::string*), const std::string& why) {
  // An empty text means the path was not known: no box is shown and the result is false.
  // ApplySettingFromControls relies on that difference.
  const std::string failure = SaveFailure(getPath, why);
  if (failure.empty()) return false;
  plat::ShowMessageBox(std::string(what) + "\n" + failure, "エラー", plat::MsgBoxKind::OkError);
  return true;
}

std::string SizeText(int32_t w, int32_t h) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "%dx%d", w, h);
  return buf;
}

}  // namespace

plat::DialogLayout MakeSettingDialogLayout() {
  using K = plat::DialogControlKind;
  plat::DialogLayout s;
  s.title = "ブラス・レン設定";
  s.width = 265;
  s.height = 166;
  // The ids tie each control to the Item lookups and the cases of MsgProc. Entries with -1 are
  // captions and frames that this code never addresses.
  s.controls = {
      {IDC_APPLY, K::DefaultButton, "適応して閉じる", 194, 22, 64, 13},
      {IDC_CANCEL, K::Button, "キャンセル", 194, 38, 64, 13},
      {IDC_FULLSCREEN, K::CheckBox, "フルスクリーン", 16, 14, 80, 13},
      {-1, K::GroupBox, "基本設定", 6, 3, 172, 98},
      {-1, K::Label, "※ゲーム速度が遅い時などに設定してみてください", 15, 85, 156, 13},
      {IDC_SIMPLE_BG, K::CheckBox, "背景の簡素化※", 16, 37, 80, 13},
      {IDC_LAUNCH, K::DefaultButton, "ゲームを起動", 194, 6, 64, 13},
      {-1, K::Label, "解像度※", 16, 53, 40, 13},
      {IDC_RESOLUTION, K::ComboEdit, "", 64, 51, 64, 64},
      {-1, K::Label, "バックバッファ", 16, 68, 40, 13},
      {IDC_BACKBUFFER, K::ReadOnlyEdit, "", 64, 66, 64, 13},
      {IDC_ASPECT, K::CheckBox, "画面比率調整(フルスクリーン時)", 16, 26, 138, 13},
      {-1, K::GroupBox, "その他", 6, 107, 172, 49},
      {IDC_RESET_SCORE, K::Button, "ハイスコアのリセット", 27, 119, 128, 13},
      {IDC_OPEN_FOLDER, K::Button, "セーブフォルダを開く", 27, 135, 128, 13},
  };
  return s;
}

// Falls back to the defaults when no settings can be loaded, so m_Setting is filled before Attach
// copies it into the controls.
Wnd_DialogSetting::Wnd_DialogSetting()
    : m_pSettingTable(GetSettingTable()), m_pDisplayModeList(GetDisplayModeList()) {
  if (!LoadSettingData(&m_Setting)) InitSettingData(&m_Setting);
}

Wnd_DialogSetting::~Wnd_DialogSetting() {
  if (m_hWnd) CloseDialog();
}

void Wnd_DialogSetting::Attach(plat::DialogControls* dialog) {
  m_hWnd = dialog;
  // The list has to be filled first, because SetControlsFromSetting selects an entry in it by
  // index.
  InitResolutionCombo();
  SetControlsFromSetting();
}

// Guards every access to a control. A missing one gives an error box and false, and the caller
// leaves out just that control and carries on.
bool Wnd_DialogSetting::Item(int id, const char* missingMessage) {
  if (Dialog() && Dialog()->Has(id)) return true;
  ErrorBox("%s", missingMessage);
  return false;
}

void Wnd_DialogSetting::InitResolutionCombo() {
  if (!Item(IDC_RESOLUTION, kComboMissing)) return;
  // An entry's position in the combo is its index in ScreenSizeList, and that same number is
  // stored as screenSizeIndex. A different order would make saved settings mean another size.
  const auto& sizes = m_pSettingTable->ScreenSizeList;
  // Inserted by position, so the list keeps table order despite the sorted style.
  for (size_t i = 0; i < sizes.size(); ++i)
    Dialog()->ComboInsert(IDC_RESOLUTION, int(i), SizeText(sizes[i].first, sizes[i].second));
}

void Wnd_DialogSetting::SetControlsFromSetting() {
  const struct {
    int id;
    int32_t value;
  } boxes[] = {{IDC_FULLSCREEN, m_Setting.fullScreen},
               {IDC_ASPECT, m_Setting.aspectAdjust},
               {IDC_SIMPLE_BG, m_Setting.simpleBackground}};
  for (const auto& b : boxes)
    if (Item(b.id, kCheckBoxMissing)) Dialog()->SetCheck(b.id, b.value != 0);
  if (Item(IDC_RESOLUTION, kComboMissing)) Dialog()->ComboSetCurSel(IDC_RESOLUTION, m_Setting.screenSizeIndex);
  // Reads the selection back from the combo, so it must follow the line that sets it.
  UpdateBackBufferText();
}

// Shows the display mode that FindAtLeast picks for the selected size. When there is none, the old
// text stays and the result is false.
bool Wnd_DialogSetting::UpdateBackBufferText() {
  int sel = -1;
  if (Item(IDC_RESOLUTION, kComboMissing)) sel = Dialog()->ComboGetCurSel(IDC_RESOLUTION);
  // The table's own rule: an index outside it means the first size.
  int32_t w = 0, h = 0;
  m_pSettingTable->GetScreenSize(sel, &w, &h);
  const DisplayMode* mode = m_pDisplayModeList->FindAtLeast(w, h);
  if (!mode) return false;
  if (Item(IDC_BACKBUFFER, kEditMissing)) Dialog()->SetText(IDC_BACKBUFFER, SizeText(mode->width, mode->height));
  return true;
}

bool Wnd_DialogSetting::ApplySettingFromControls() {
  // The two arrays are paired by position, so a new check box needs an entry at the same place in
  // both, and a higher loop bound.
  int32_t* fields[] = {&m_Setting.fullScreen, &m_Setting.aspectAdjust, &m_Setting.simpleBackground};
  const int ids[] = {IDC_FULLSCREEN, IDC_ASPECT, IDC_SIMPLE_BG};
  for (int i = 0; i < 3; ++i) {
    // A missing check box is stored as unchecked.
    bool checked = Item(ids[i], kCheckBoxMissing) && Dialog()->GetCheck(ids[i]);
    *fields[i] = checked ? 1 : 0;
  }
  // -1 when nothing is picked from the list (typed text included); the game
  // then takes the first size.
  m_Setting.screenSizeIndex = Item(IDC_RESOLUTION, kComboMissing) ? Dialog()->ComboGetCurSel(IDC_RESOLUTION) : -1;
  std::string why;
  if (SaveSettingData(m_Setting, &why)) return true;
  // Reached only after a failed save. If a box was shown the result is false and the apply button
  // keeps the dialog open; if no path was known the result is true and it closes.
  return !SayNotSaved(kSettingsNotSaved, GetSettingFilePath, why);
}

// Clearing m_hWnd ends the loop in launcher/main.cpp, and from then on MsgProc ignores whatever
// still arrives.
void Wnd_DialogSetting::CloseDialog() {
  if (Dialog()) Dialog()->Destroy();
  m_hWnd = nullptr;
}

LRESULT Wnd_DialogSetting::MsgProc(HWND, uint32_t msg, WPARAM wParam, LPARAM) {
  if (!m_hWnd) return 0;
  if (msg == WM_CLOSE) {
    CloseDialog();
    return 0;
  }
  if (msg != WM_COMMAND) return 0;
  // The low 16 bits carry the control id, the high 16 the notification: 0x00010005 is notification
  // 1 from control 5.
  int id = int(wParam & 0xFFFF);
  int notification = int((wParam >> 16) & 0xFFFF);
  switch (id) {
    case IDC_CANCEL:
      CloseDialog();
      break;
    case IDC_APPLY:
      // A save that failed keeps the dialog, to try again or cancel.
      if (ApplySettingFromControls()) CloseDialog();
      break;
    case IDC_LAUNCH:
      // The game starts either way, on the settings the file still holds.
      ApplySettingFromControls();
      // The dialog goes before the pause, so the sleep does not leave a frozen window on the
      // display.
      CloseDialog();
      plat::SleepMs(m_LaunchDelayMs);
      // The id lets launcher/main.cpp wait for the game's window; 0 after a failed start makes it
      // skip that wait.
      m_LaunchedGame = LaunchGame();
      break;
    case IDC_RESET_SCORE:
      ResetHighScore();
      break;
    case IDC_OPEN_FOLDER:
      OpenSaveFolder();
      break;
    case IDC_RESOLUTION:
      // Other notifications of the combo leave the back buffer text alone.
      if (notification == CBN_SELCHANGE) UpdateBackBufferText();
      break;
    default:
      break;
  }
  return 0;
}

// The first call constructs the object and thereby loads the settings file; later calls return the
// same object.
Wnd_DialogSetting* GetDialogSetting() {
  static Wnd_DialogSetting instance;
  return &instance;
}

LRESULT DialogProc(Wnd_DialogSetting* object, HWND dialog, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  return object ? object->MsgProc(dialog, msg, wParam, lParam) : 0;
}

// Anything that is not a close becomes WM_COMMAND, so a new event type would reach MsgProc as a
// command with its id and notification.
void DispatchDialogEvent(Wnd_DialogSetting* object, const plat::DialogEvent& event) {
  HWND dialog = object ? object->GetHwnd() : nullptr;
  if (event.type == plat::DialogEvent::Close)
    DialogProc(object, dialog, WM_CLOSE, 0, 0);
  else
    DialogProc(object, dialog, WM_COMMAND, MakeCommandWParam(event.id, event.notification), 0);
}

// Overwrites the score file with the initial records after a yes. False covers both a refusal and
// a failed save; only the latter shows a further box.
bool ResetHighScore() {
  plat::MsgBoxResult r = plat::ShowMessageBox("ハイスコアデータをリセットして\nよろしいですか？", "確認",
                                              plat::MsgBoxKind::YesNo);
  if (r != plat::MsgBoxResult::Yes) return false;
  ScoreData scores;
  InitScoreData(&scores);
  std::string why;
  if (SaveScoreData(scores, &why)) return true;
  SayNotSaved(kScoresNotReset, GetScoreFilePath, why);
  return false;
}

bool OpenSaveFolder() {
  // Created first, so that there is a folder to open even before anything was saved.
  CreateSaveFolder();
  std::string path;
  if (!GetSaveFolderPath(&path)) return false;
  // The folder goes to the file manager as one argument, never through a shell.
  if (!plat::OpenFolderInShell(path)) SayFolderNotOpened(path);
  return true;
}

void SayFolderNotOpened(const std::string& path) {
  // Without a file manager the folder is still there: the box names it.
  plat::ShowMessageBox("セーブフォルダを開けませんでした\n" + plat::Utf8ToCp932(path), "エラー",
                       plat::MsgBoxKind::OkError);
}

// Openers run on after OpenSaveFolder returns, so the main loop calls this on every pass to
// collect those that have ended and name each folder that failed to open.
void ReapSaveFolderOpeners() {
  std::vector<std::string> failed;
  plat::ReapFolderOpeners(&failed);
  for (const std::string& path : failed) SayFolderNotOpened(path);
}

// The launcher's own folder wins over the current one, and either counts only if an executable
// game sits beside the launcher. With the game in /a, no game data there, and a start from /b that
// is a game folder, the result is /b.
std::string ChooseLauncherFolder(const std::string& own, const std::string& here, std::string* line) {
  // The start button runs the game beside the launcher, in this folder.
  const bool ownGame = !own.empty() && ::access((own + "/" + kGameProgramName).c_str(), X_OK) == 0;
  // Left empty when a game folder is found; the caller logs any other text. In both failing cases
  // the current folder is returned, so the launcher stays where it is.
  line->clear();
  if (ownGame && IsGameFolder(own)) return own;
  if (ownGame && !here.empty() && IsGameFolder(here)) return here;
  const std::string ownText = plat::Utf8ToCp932(own.empty() ? "its folder" : own);
  // The second message needs two different known folders to name; all other failures get the
  // first.
  if (!ownGame || here.empty() || here == own)
    *line = "BrassWren_Dialog: " + ownText +
            " is no game folder: the launcher must sit in the game folder, beside BrassWren and ArcFiles";
  else
    *line = "BrassWren_Dialog: neither " + plat::Utf8ToCp932(here) + " nor " + ownText +
            " is a game folder: start the launcher in the folder that holds ArcFiles, or put it there beside BrassWren";
  return here;
}

// Returns the id of the started program, or 0 after telling the user that it did not start.
int LaunchGame() {
  int id = 0;
  if (plat::StartProgramBeside(kGameProgramName, &id)) return id;
  plat::ShowMessageBox("ブラス・レンを起動できませんでした", "エラー", plat::MsgBoxKind::OkError);
  return 0;
}
