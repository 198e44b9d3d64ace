#include "framework/app.h"

#include <cstdio>

#include "framework/device_holder.h"
#include "framework/display_modes.h"
#include "framework/error_box.h"
#include "framework/file_manager.h"
#include "framework/file_util.h"
#include "framework/frame_timer.h"
#include "framework/wnd_main.h"
#include "game/game_main.h"
#include "game/play_record.h"
#include "game/setting_table.h"
#include "graphics/fade_mgr.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/text.h"
#include "platform/window.h"
#include "sound/sound_mgr.h"

void ShutdownThreads() {
  GetSoundMgr()->StopThreads();
  GetFileManager()->StopThreads();
}

namespace {

bool g_startUpStopped = false;

FramePacer& GamePacer() {
  static FramePacer pacer;
  return pacer;
}

// Every asset path is relative to the current folder: outside the game
// folder nothing could load, and one line says where to start instead.
bool InGameFolder() {
  const std::string here = plat::CurrentDirectory();
  if (IsGameFolder(here)) return true;
  const std::string own = plat::ExecutableFolder();
  plat::DebugOutput("BrassWren: no ArcFiles folder in " + plat::Utf8ToCp932(here) +
                    ": start the game in its game folder, " +
                    (!own.empty() && IsGameFolder(own) ? plat::Utf8ToCp932(own) : std::string("the one that holds ArcFiles")));
  return false;
}

}  // namespace

int WinMain() {
  if (!InGameFolder()) return 1;
  if (!InitApplication()) {
    plat::SetGamePhase(plat::GamePhase::ShuttingDown);
    if (g_startUpStopped) {
      // As the close box ends it: no failure, nothing to say, unless the
      // display went away meanwhile (nothing has asked it anything since).
      auto* window = static_cast<plat::Window*>(GetWndMain()->GetHwnd());
      const bool lost = window && plat::SdlDisplayGone(plat::GetSdlWindow(window));
      GetWndMain()->Release();
      ShutdownThreads();
      if (lost) plat::EndForLostDisplay();
      return 0;
    }
    ErrorBox("初期化失敗!!");
    ShutdownThreads();
    plat::PostQuitMessage(0);
    return 1;
  }
  return RunMessageLoop();
}

int RunMessageLoop() {
  Game_Main* game = GetGameMain();
  plat::Msg msg{};
  // Play begins once the first frame has loaded the game data.
  while (msg.message != plat::kWmQuit) {
    if (plat::PeekMessage(&msg)) {
      plat::DispatchMessage(msg);
    } else if (!game->RunFrame()) {
      plat::SetGamePhase(plat::GamePhase::ShuttingDown);
      ShutdownThreads();
      // Delivered only once nothing else waits, so no frame runs after it.
      plat::PostQuitMessage(0);
    }
    plat::SleepMs(1);
  }
  return game->ExitStatus;
}

void NoteStartUpStopped() { g_startUpStopped = true; }

bool InitApplication() {
  plat::SetGamePhase(plat::GamePhase::Starting);
  g_startUpStopped = false;
  // 1-2. The two objects whose Framework bases create every manager.
  Wnd_Main* wnd = GetWndMain();
  Game_Main* game = GetGameMain();
  // 3.
  DeviceHolder* holder = GetDeviceHolder();
  PlayRecord* record = GetPlayRecord();
  SettingTable* settings = GetSettingTable();
  DisplayModeList* modes = GetDisplayModeList();
  // A start-up after a shut-down in this process finds what the first one
  // found: the flow at its first state with no transition of the earlier
  // run, the frame timing measured from the next frame, and the threads the
  // shut-down stopped running again (the managers started the first ones).
  *game = Game_Main();
  game->m_FadeMgr->m_Reqs.clear();
  game->m_FrameTimer->Restart();
  GamePacer() = FramePacer();
  GetFileManager()->Restart();
  GetSoundMgr()->Restart();

  // 4-5. Settings and scores; their defaults when the files cannot be read.
  if (!game->LoadSetting()) game->ApplyDefaultSetting();
  if (!game->LoadScore()) game->ApplyDefaultScore();

  // 6-7. The picture size and a 32-bit mode that covers it (needed even when
  // windowed).
  int32_t w = 0, h = 0;
  settings->GetScreenSize(record->ScreenSize, &w, &h);
  const DisplayMode* mode = modes->FindAtLeast(w, h);
  if (!mode) {
    // Without a display the video start says why; otherwise the list did.
    std::string cause = plat::TakeFailureCause();
    if (cause.empty())
      cause = "no 32-bit display mode of at least " + std::to_string(w) + "x" + std::to_string(h) + " (" +
              std::to_string(modes->m_Modes.size()) + " modes)";
    plat::SetFailureCause(cause);
    ErrorBox("グラフィックカード・モニタ・モニタ設定のいずれかが基準を満たしていません");
    return false;
  }

  // 8-9.
  if (!wnd->Init(wnd->m_Windowed != 0, w, h, mode->width, mode->height, mode->refreshRate)) {
    return false;
  }
  if (!game->InitSystem(wnd->GetPresentParams())) return false;

  // 10.
  wnd->m_Device = holder->m_Device;
  plat::ShowWindow(static_cast<plat::Window*>(wnd->GetHwnd()));
  return true;
}

void FramePacer::Wait() {
  const uint64_t now = plat::TimeMicros();
  if (!started_) {
    started_ = true;
    base_ = now;
    count_ = 0;
  }
  ++count_;
  const uint64_t deadline = base_ + count_ * 1000000u / kRate;
  if (now >= deadline + 1000000u / kRate) {
    base_ = now;
    count_ = 0;
    return;
  }
  if (now < deadline) plat::SleepUntilMicros(deadline);
}

void WaitFrame() { GamePacer().Wait(); }

bool MakeVersionStringFrom(const std::string& date, const std::string& time, std::string* out) {
  if (!out) return false;
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string year = date.size() >= 4 ? date.substr(date.size() - 4) : date;
  std::string day = date.size() >= 6 ? date.substr(4, 2) : std::string();
  std::string mon = date.substr(0, 3);
  int month = 12;
  for (int i = 0; i < 12; ++i) {
    if (mon == kMonths[i]) {
      month = i + 1;
      break;
    }
  }
  char buf[256];
  std::snprintf(buf, sizeof buf, "%s/%02d/%s %s", year.c_str(), month, day.c_str(), time.c_str());
  *out = buf;
  return true;
}

bool MakeVersionString(std::string* out) { return MakeVersionStringFrom(__DATE__, __TIME__, out); }
