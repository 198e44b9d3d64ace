// The settings launcher's dialog: full screen, aspect adjustment, simplified
// background and the game picture size, with the full-screen mode that size
// will use; it resets the high scores, opens the save folder and starts the
// game. It shares the game's save data, setting table and display modes.
#pragma once
#include <cstdint>

#include "framework/iwindow.h"
#include "game/save_data.h"
#include "platform/dialog.h"

class SettingTable;
class DisplayModeList;

constexpr uint32_t WM_COMMAND = 0x0111;
constexpr int CBN_SELCHANGE = plat::kCbnSelChange;
inline constexpr WPARAM MakeCommandWParam(int id, int notification) {
  return WPARAM(uint32_t(id) & 0xFFFF) | (WPARAM(uint32_t(notification) & 0xFFFF) << 16);
}

// Control ids of dialog 103.
enum : int {
  IDC_CANCEL = 2,
  IDC_LAUNCH = 3,
  IDC_RESET_SCORE = 5,
  IDC_OPEN_FOLDER = 6,
  IDC_FULLSCREEN = 1001,
  IDC_ASPECT = 1002,
  IDC_SIMPLE_BG = 1014,
  IDC_APPLY = 1022,
  IDC_RESOLUTION = 1031,
  IDC_BACKBUFFER = 1032,
};

// Dialog 103 as laid out in dialog units.
plat::DialogLayout MakeSettingDialogLayout();

class Wnd_DialogSetting : public IWindow {
 public:
  Wnd_DialogSetting();  // loads "setting.dat", or the defaults
  ~Wnd_DialogSetting();

  LRESULT MsgProc(HWND hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam) override;
  HWND GetHwnd() override { return m_hWnd; }
  gpu::PresentParams* GetPresentParams() override { return nullptr; }
  uint32_t GetReserved() override { return 0; }

  // Takes the created dialog as its window: fills the combo and the controls.
  void Attach(plat::DialogControls* dialog);
  void InitResolutionCombo();
  void SetControlsFromSetting();
  bool UpdateBackBufferText();
  // Saves the controls' settings; false after the box that says the file
  // could not be written.
  bool ApplySettingFromControls();
  void CloseDialog();

  const SettingData& Setting() const { return m_Setting; }
  // The process id of the game the start button started, 0 before (or
  // when it could not be started).
  int LaunchedGame() const { return m_LaunchedGame; }
  // Wait between closing the dialog and starting the game.
  uint32_t m_LaunchDelayMs = 1000;

 private:
  plat::DialogControls* Dialog() const { return static_cast<plat::DialogControls*>(m_hWnd); }
  // The control, or false after the message the control's kind names.
  bool Item(int id, const char* missingMessage);

  HWND m_hWnd = nullptr;
  int m_LaunchedGame = 0;
  SettingTable* m_pSettingTable;
  DisplayModeList* m_pDisplayModeList;
  SettingData m_Setting;
};

Wnd_DialogSetting* GetDialogSetting();
// The window procedure: forwards to the object kept for the dialog.
LRESULT DialogProc(Wnd_DialogSetting* object, HWND dialog, uint32_t msg, WPARAM wParam, LPARAM lParam);
// Feeds one dialog event to the window procedure as its window message.
void DispatchDialogEvent(Wnd_DialogSetting* object, const plat::DialogEvent& event);

// Asks, then writes the default table; false when not asked to or when the
// file could not be written (a box says why).
bool ResetHighScore();
bool OpenSaveFolder();
// The box that says no file manager opened the save folder at path (UTF-8).
void SayFolderNotOpened(const std::string& path);
// Collects the save-folder openers that have ended; a box for each one that
// failed.
void ReapSaveFolderOpeners();
// Starts the game beside the launcher: its process id, or 0 after the box
// that says it could not be started.
int LaunchGame();
// How long the launcher, its dialog gone, keeps its display connection for
// the game it started: until the game's window is there, the game has
// ended, or this long. A server whose last client leaves resets and
// refuses connections while it does, the game's first among them. Far
// above the game's own time to its window, and short enough that a game
// that never shows one does not keep the launcher about: nothing of the
// wait shows, the dialog is gone.
inline constexpr int kGameConnectWaitMs = 5000;
// The name of the game program that ships beside the launcher.
inline constexpr char kGameProgramName[] = "BrassWren";
// The folder the launcher (and the game it starts) runs in, given its own
// folder and the one it was started in: its own when that is a game folder
// (the data and the game beside the launcher), else the one it was started
// in. *line (CP932) is empty when that folder is a game folder; otherwise it
// says which folder the launcher needs.
std::string ChooseLauncherFolder(const std::string& own, const std::string& here, std::string* line);
