// BrassWren_Dialog: the settings launcher. Its arguments are ignored.
#include "framework/display_modes.h"
#include "launcher/wnd_dialog_setting.h"
#include "platform/clock.h"

int main(int, char**) {
  plat::InstallGtkMsgBoxSink();
  Wnd_DialogSetting* setting = GetDialogSetting();
  GetDisplayModeList();
  std::unique_ptr<plat::GtkDialogHandle> dialog;
  if (!setting->GetHwnd()) {
    dialog = plat::CreateGtkDialog(MakeSettingDialogLayout());
    if (!dialog) return 1;  // no display
    setting->Attach(dialog->controls());
  }
  // No dialog keyboard processing: Enter and Tab do nothing.
  while (setting->GetHwnd()) {
    plat::DialogEvent event;
    if (dialog->controls()->PollEvent(&event)) DispatchDialogEvent(setting, event);
    plat::SleepMs(1);
  }
  return 0;
}
