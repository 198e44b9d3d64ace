/*
 * Runs a test play as a small state machine kept in the chip. The first Action call presets the
 * work fields, the second writes the stage data's text to the hand-off file, disables the active
 * window and starts the external program, and later calls poll that program until it has ended. A
 * failed start and a normal end both go through the same clean-up and finish in a last state that
 * only shows a message. MakeParamList supplies the settings table, which the state machine itself
 * does not read.
 */
#include "actors/sequence.h"

#include <string>
#include <vector>

#include "actors/commands.h"
#include "framework/file_manager.h"
#include "graphics/font_gdi.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "stage/chip.h"
#include "stage/runtime_deps.h"
#include "stage/stg_data.h"

namespace {
constexpr uint32_t kWaitPollMs = 100;

// Undoes the set-up of state 1; both ways out of the wait call it. The window pointer is borrowed,
// so it is dropped as soon as the window has been enabled and given the focus.
void EndWait(SequenceWork& w) {
  plat::RemoveFile(kHandOffFile);
  // Enabled first: a disabled window cannot take the focus.
  plat::EnableWindow(w.DisabledWindow, true);
  plat::SetFocus(w.DisabledWindow);
  w.DisabledWindow = nullptr;
}
}  // namespace

bool WriteHandOffFile(const std::string& path, const std::string& text) {
  std::vector<uint8_t> bytes;
  // The limit counts bytes, not characters: a text of 70000 bytes loses its last 4465.
  File_AppendString(bytes, std::string_view(text).substr(0, 0xFFFF));
  return plat::AtomicReplace(path, bytes.data(), bytes.size());
}

ActSTG_Sequence::ActSTG_Sequence() { BuildDesc(); }

void ActSTG_Sequence::MakeParamList() {
  SetParamList("BRASSWREN(設定)",
               {
                   {"X000", "----- ｼｰﾝID -----", ""},
                   {"I000", "オープニング", "-1"},
                   {"I001", "タイトル", "-1"},
                   {"I002", "ステージ_1", "-1"},
                   {"I003", "ステージ_2", "-1"},
                   {"I004", "ステージ_3", "-1"},
                   {"I005", "ステージ_4", "-1"},
                   {"I006", "ステージ_5", "-1"},
                   {"I007", "ステージ_6", "-1"},
                   {"I015", "エンディング_1", "-1"},
                   {"I016", "エンディング_2", "-1"},
                   {"X000", "", ""},
                   {"X000", "----- ｽﾌﾟﾗｲﾄID -----", ""},
                   {"I019", "ブランドロゴ", "-1"},
                   {"I008", "インターミッション_1", "-1"},
                   {"I009", "インターミッション_2", "-1"},
                   {"I010", "インターミッション_3", "-1"},
                   {"I011", "インターミッション_4", "-1"},
                   {"I012", "インターミッション_5", "-1"},
                   {"I013", "インターミッション_6", "-1"},
                   {"I029", "ネームエントリ", "-1"},
                   {"I030", "コンティニュ", "-1"},
                   {"I014", "ゲームオーバ", "-1"},
                   {"I017", "オプション", "-1"},
                   {"I018", "ランキング", "-1"},
                   {"I022", "カーソル_1", "-1"},
                   {"I023", "カーソル_2", "-1"},
                   {"I024", "カーソル_3", "-1"},
                   {"I031", "カーソル_4", "-1"},
                   {"I027", "ポーズ", "-1"},
                   {"X000", "", ""},
                   {"X000", "----- ｻｳﾝﾄﾞID -----", ""},
                   {"I020", "決定音", "-1"},
                   {"I021", "選択音", "-1"},
                   {"I034", "オープニングBGM", "-1"},
                   {"I025", "オプションBGM", "-1"},
                   {"I026", "音量調整用SE", "-1"},
                   {"I028", "ポーズ音", "-1"},
                   {"I033", "自機１ＵＰ音", "-1"},
                   {"X000", "", ""},
                   {"X000", "----- 設定 -----", ""},
                   {"I032", "自機１ＵＰ条件(点数毎)", "50000"},
                   {"F000", "ショットSP(Easy)", "0.8"},
                   {"F001", "ショットSP(Normal)", "1.0"},
                   {"F002", "ショットSP(Hard)", "1.2"},
                   {"F003", "ボス体力(Easy)", "0.8"},
                   {"F004", "ボス体力(Normal)", "1.0"},
                   {"F005", "ボス体力(Hard)", "1.2"},
               },
               "【注意】名前は 'BRASSWREN_INFO' にして下さい\n【注意】このプロセスを起動する前にデータ保存を行って下さい。外部プログラムが起動します");
}

bool ActSTG_Sequence::Action(Chip* chip) {
  if (!chip || !chip->GetChara()) return false;
  SequenceWork& w = chip->WorkAs<SequenceWork>();
  // Without a font the wait still runs, only without text. The text goes in as an argument of
  // "%s", so a percent sign in it would not be read as a format.
  auto status = [&](const char* text) {
    if (!m_FontGdi) return;
    m_FontGdi->SetColor(w.TextColour);
    m_FontGdi->SetScale(w.TextScale, w.TextScale);
    m_FontGdi->SetPos(w.TextX, w.TextY);
    m_FontGdi->Print("%s", text);
  };
  switch (chip->State) {
    case 0:
      w.Process = 0;
      w.DisabledWindow = nullptr;
      w.TextX = 0.0f;
      w.TextY = 688.0f;
      w.TextScale = 1.0f;
      w.TextColour = 0xFFFF0000u;
      chip->State = 1;
      break;
    case 1: {
      // Not reported when it fails: the program is started anyway.
      WriteHandOffFile(kHandOffFile, m_StgData ? m_StgData->HandOffText : std::string());
      // Kept in the work area because the wait spans many calls and EndWait must enable this same
      // window again, whichever one is active by then.
      w.DisabledWindow = plat::GetActiveWindow();
      plat::EnableWindow(w.DisabledWindow, false);
      int id = 0;
      if (plat::StartProgramBeside(kTestPlayProgram, &id)) {
        w.Process = id;
        chip->State = 2;
      } else {
        // Cleaned up before the box is shown, so the window is enabled again and the file removed
        // before the user reads the message.
        EndWait(w);
        plat::ShowMessageBox(std::string("外部プログラムの起動失敗\n") + kTestPlayProgram, "Error!!",
                             plat::MsgBoxKind::Ok);
        chip->State = 3;
      }
      break;
    }
    // Each call polls once and, while the program runs, sleeps 100 ms, so there are at most ten
    // polls a second.
    case 2:
      status("外部プログラム終了待ち");
      // A program that cannot be asked about counts as ended.
      if (!plat::PollProcessEnded(w.Process, nullptr)) {
        // The frame stalls: the game runs at a few frames a second meanwhile.
        plat::SleepMs(kWaitPollMs);
      } else {
        w.Process = 0;
        EndWait(w);
        chip->State = 3;
      }
      break;
    // No transition leads out of here, so another test play needs a chip that starts again at
    // state 0.
    case 3:
      // Esc is the game flow's.
      status("[ESC]キーを押して終了して下さい");
      break;
    default:
      break;
  }
  return true;
}
bool ActSTG_Sequence::AfterAction(Chip* chip) { return ActDoNothing(chip); }
