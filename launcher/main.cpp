// BrassWren_Dialog: the settings launcher. Its arguments are ignored.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "framework/display_modes.h"
#include "launcher/wnd_dialog_setting.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/program_window.h"
#include "platform/text.h"
#include "platform/x_display.h"

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds: GTK's accessibility bridge keeps two strings from its
// start, suppressed by their caller in scripts/lsan.supp, a frame that only
// a full unwind of the system libraries shows.
extern "C" const char* __lsan_default_options() { return "fast_unwind_on_malloc=0"; }
#endif

int main(int, char**) {
  // Before GTK's connect, which waits for ever on a display that accepts and never answers.
  // The probe's connection is held until GTK's is made.
  plat::XDisplayHold hold;
  if (const char* display = std::getenv("DISPLAY");
      display && *display && plat::ProbeXDisplay(display, plat::kDisplayAnswerMs, &hold) == plat::XAnswer::Silent) {
    plat::DebugOutput("BrassWren_Dialog: the display " + plat::Utf8ToCp932(display) + " does not answer");
    return 1;
  }
  // Then: it also takes SIGTERM, SIGINT and SIGHUP, which end the dialog
  // as its close box does.
  plat::InstallGtkMsgBoxSink();
  hold.Release();
  // A launcher that sits in its game folder runs there whatever folder it
  // was started from, as a shortcut would; one kept elsewhere runs in the
  // game folder it was started in. The game it starts runs there too.
  {
    const std::string here = plat::CurrentDirectory();
    std::string line;
    const std::string folder = ChooseLauncherFolder(plat::ExecutableFolder(), here, &line);
    if (folder != here && ::chdir(folder.c_str()) != 0)
      line = "BrassWren_Dialog: cannot change into " + plat::Utf8ToCp932(folder);
    if (!line.empty()) plat::DebugOutput(line);
  }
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
    ReapSaveFolderOpeners();
    plat::SleepMs(1);
  }
  // The dialog is gone; the launcher stays on the display until the game it
  // started has come there, so the server never finds itself without a
  // client between the two. A termination request ends the wait.
  if (const int game = setting->LaunchedGame()) {
    plat::DialogEvent event;
    plat::AwaitProgramWindow(
        game,
        [&] {
          return plat::PollProcessEnded(game, nullptr) ||
                 (dialog && dialog->controls()->PollEvent(&event) && event.type == plat::DialogEvent::Close);
        },
        kGameConnectWaitMs);
  }
  return 0;
}
