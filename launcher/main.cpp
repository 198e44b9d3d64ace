// BrassWren_Dialog: the settings launcher. Its arguments are ignored.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "framework/display_modes.h"
#include "framework/file_util.h"
#include "launcher/wnd_dialog_setting.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/text.h"

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds: GTK's accessibility bridge keeps two strings from its
// start, suppressed by their caller in scripts/lsan.supp, a frame that only
// a full unwind of the system libraries shows.
extern "C" const char* __lsan_default_options() { return "fast_unwind_on_malloc=0"; }
#endif

int main(int, char**) {
  // First: it also takes SIGTERM, SIGINT and SIGHUP, which end the dialog
  // as its close box does.
  plat::InstallGtkMsgBoxSink();
  // The launcher belongs to its game folder, beside the game and its data,
  // and runs there whatever folder it was started from: the game it starts
  // runs there too, as a shortcut would start both.
  const std::string own = plat::ExecutableFolder();
  if (own.empty() || ::chdir(own.c_str()) != 0 || !IsGameFolder(own) ||
      ::access((own + "/" + kGameProgramName).c_str(), X_OK) != 0)
    plat::DebugOutput("BrassWren_Dialog: " + plat::Utf8ToCp932(own.empty() ? "its folder" : own) +
                      " is no game folder: the launcher must sit in the game folder, beside BrassWren and ArcFiles");
  Wnd_DialogSetting* setting = GetDialogSetting();
  GetDisplayModeList();
  std::unique_ptr<plat::GtkDialogHandle> dialog;
  if (!setting->GetHwnd()) {
    dialog = plat::CreateGtkDialog(MakeSettingDialogLayout());
    if (!dialog) {
      const char* display = std::getenv("DISPLAY");
      plat::DebugOutput(std::string("BrassWren_Dialog: cannot open the display ") +
                        (display && *display ? display : "(DISPLAY is not set)"));
      return 1;
    }
    setting->Attach(dialog->controls());
  }
  // No dialog keyboard processing: Enter and Tab do nothing.
  while (setting->GetHwnd()) {
    plat::DialogEvent event;
    if (dialog->controls()->PollEvent(&event)) DispatchDialogEvent(setting, event);
    plat::ReapFolderOpeners();
    plat::SleepMs(1);
  }
  return 0;
}
