// BrassWren_Dialog: the settings launcher. Its arguments are ignored.
#include <cstdlib>
#include <string>

#include "framework/display_modes.h"
#include "launcher/wnd_dialog_setting.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/process.h"

int main(int, char**) {
  // First: it also takes SIGTERM, SIGINT and SIGHUP, which end the dialog
  // as its close box does.
  plat::InstallGtkMsgBoxSink();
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
