// The settings dialog on the fake controls: what it shows, what it saves,
// the high-score reset, the save folder and the start of the game.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

#include "framework/display_modes.h"
#include "game/save_data.h"
#include "game/setting_table.h"
#include "launcher/wnd_dialog_setting.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/text.h"
#include "tests/game/save_home.h"

namespace {

class DialogSettingTest : public SaveDataTest {
 protected:
  void SetUp() override {
    SaveDataTest::SetUp();
    // 1280x720 only at 16 bits: it must not count.
    modes_ = {{1920, 1080, 32, 60}, {1280, 720, 16, 60}, {1024, 768, 32, 60},
              {1280, 1024, 32, 60}, {640, 480, 32, 60},  {800, 600, 32, 75}};
    plat::SetFakeDisplayModes(&modes_, 1920, 1080);
    GetDisplayModeList()->Build();
    plat::SetMsgBoxSink(&boxes_);
    plat::SetProcessService(&procs_);
  }
  void TearDown() override {
    plat::SetProcessService(nullptr);
    plat::SetMsgBoxSink(nullptr);
    plat::SetFakeDisplayModes(nullptr);
    GetDisplayModeList()->Build();
    SaveDataTest::TearDown();
  }
  // A dialog as the launcher opens it, over the settings file as it is now.
  std::unique_ptr<Wnd_DialogSetting> Open() {
    auto w = std::make_unique<Wnd_DialogSetting>();
    w->m_LaunchDelayMs = 0;
    w->Attach(&dlg_);
    return w;
  }
  // Runs the events the fake queued through the window procedure.
  void Pump(Wnd_DialogSetting* w) {
    plat::DialogEvent e;
    while (dlg_.PollEvent(&e)) DispatchDialogEvent(w, e);
  }
  SettingData Saved() {
    std::vector<uint8_t> bytes = Get("setting.dat");
    SettingData d;
    EXPECT_TRUE(DecodeSettingFile(bytes.data(), bytes.size(), &d));
    return d;
  }

  std::vector<plat::DisplayModeInfo> modes_;
  plat::FakeDialog dlg_{MakeSettingDialogLayout()};
  plat::RecordingMsgBoxSink boxes_;
  plat::FakeProcessService procs_;
};

TEST_F(DialogSettingTest, DefaultsWithoutASettingsFile) {
  auto w = Open();
  EXPECT_FALSE(dlg_.GetCheck(IDC_FULLSCREEN));
  EXPECT_TRUE(dlg_.GetCheck(IDC_ASPECT));
  EXPECT_FALSE(dlg_.GetCheck(IDC_SIMPLE_BG));
  EXPECT_EQ(dlg_.ComboGetCurSel(IDC_RESOLUTION), 0);
  EXPECT_EQ(dlg_.GetText(IDC_BACKBUFFER), "1280x1024");  // 1280x720 is only offered at 16 bits
  EXPECT_TRUE(boxes_.Entries().empty());
  EXPECT_TRUE(Get("setting.dat").empty());  // nothing written by opening
}

TEST_F(DialogSettingTest, ControlsFollowTheSettingsFile) {
  SettingData d;
  InitSettingData(&d);
  d.fullScreen = 7;  // any non-zero value ticks the box
  d.aspectAdjust = 0;
  d.simpleBackground = 1;
  d.screenSizeIndex = 3;
  Put("setting.dat", EncodeSettingFile(d));
  auto w = Open();
  EXPECT_TRUE(dlg_.GetCheck(IDC_FULLSCREEN));
  EXPECT_FALSE(dlg_.GetCheck(IDC_ASPECT));
  EXPECT_TRUE(dlg_.GetCheck(IDC_SIMPLE_BG));
  EXPECT_EQ(dlg_.ComboGetCurSel(IDC_RESOLUTION), 3);
  EXPECT_EQ(dlg_.GetText(IDC_BACKBUFFER), "640x480");
}

TEST_F(DialogSettingTest, ResolutionListAgreesWithTheGameTable) {
  auto w = Open();
  std::vector<std::string> items = dlg_.ComboItems(IDC_RESOLUTION);
  const SettingTable* table = GetSettingTable();
  ASSERT_EQ(items.size(), table->ScreenSizeList.size());
  // Table order, not sorted text order; the saved index means that size.
  const struct {
    const char* text;
    const char* mode;
  } want[] = {{"1280x720", "1280x1024"}, {"960x540", "1024x768"}, {"800x450", "800x600"}, {"640x360", "640x480"}};
  for (int i = 0; i < 4; ++i) {
    int32_t gw, gh;
    table->GetScreenSize(i, &gw, &gh);
    EXPECT_EQ(items[i], want[i].text);
    EXPECT_EQ(items[i], std::to_string(gw) + "x" + std::to_string(gh));
    dlg_.SelectCombo(IDC_RESOLUTION, i);
    Pump(w.get());
    EXPECT_EQ(dlg_.GetText(IDC_BACKBUFFER), want[i].mode) << i;
  }
  dlg_.Click(IDC_APPLY);
  Pump(w.get());
  EXPECT_EQ(Saved().screenSizeIndex, 3);
}

TEST_F(DialogSettingTest, NoCoveringModeKeepsTheBackBufferText) {
  modes_ = {{640, 480, 32, 60}};
  plat::SetFakeDisplayModes(&modes_, 640, 480);
  GetDisplayModeList()->Build();
  auto w = Open();
  EXPECT_EQ(dlg_.GetText(IDC_BACKBUFFER), "");  // nothing covers 1280x720
  dlg_.SelectCombo(IDC_RESOLUTION, 3);
  Pump(w.get());
  EXPECT_EQ(dlg_.GetText(IDC_BACKBUFFER), "640x480");
  dlg_.SelectCombo(IDC_RESOLUTION, 1);
  Pump(w.get());
  EXPECT_EQ(dlg_.GetText(IDC_BACKBUFFER), "640x480");
  EXPECT_FALSE(w->UpdateBackBufferText());
}

TEST_F(DialogSettingTest, ApplySavesTheControlsAndKeepsTheGameFields) {
  SettingData d;
  InitSettingData(&d);
  d.fullScreen = 5;
  d.difficulty = 2;
  d.padButton[3] = 64;
  d.masterVolume = 0.5f;
  d.bgmVolume = 0.0f;
  Put("setting.dat", EncodeSettingFile(d));
  auto w = Open();
  dlg_.Toggle(IDC_ASPECT);     // on -> off
  dlg_.Toggle(IDC_SIMPLE_BG);  // off -> on
  dlg_.SelectCombo(IDC_RESOLUTION, 2);
  dlg_.Click(IDC_APPLY);
  Pump(w.get());
  EXPECT_TRUE(dlg_.Destroyed());
  EXPECT_EQ(w->GetHwnd(), nullptr);

  SettingData want = d;
  want.fullScreen = 1;  // written as 0 or 1
  want.aspectAdjust = 0;
  want.simpleBackground = 1;
  want.screenSizeIndex = 2;
  EXPECT_EQ(Get("setting.dat"), EncodeSettingFile(want));
  EXPECT_TRUE(procs_.started.empty());
}

TEST_F(DialogSettingTest, TypedResolutionSavesMinusOne) {
  auto w = Open();
  dlg_.TypeIntoCombo(IDC_RESOLUTION, "1000x1000");
  dlg_.Click(IDC_APPLY);
  Pump(w.get());
  EXPECT_EQ(Saved().screenSizeIndex, -1);
  int32_t gw, gh;
  GetSettingTable()->GetScreenSize(-1, &gw, &gh);  // what the game will use
  EXPECT_EQ(gw, 1280);
  EXPECT_EQ(gh, 720);
}

TEST_F(DialogSettingTest, CancelAndCloseBoxSaveNothing) {
  SettingData d;
  InitSettingData(&d);
  std::vector<uint8_t> before = EncodeSettingFile(d);
  Put("setting.dat", before);
  for (bool closeBox : {false, true}) {
    plat::FakeDialog dlg(MakeSettingDialogLayout());
    Wnd_DialogSetting w;
    w.Attach(&dlg);
    dlg.Toggle(IDC_FULLSCREEN);
    dlg.SelectCombo(IDC_RESOLUTION, 1);
    if (closeBox)
      dlg.PressClose();
    else
      dlg.Click(IDC_CANCEL);
    plat::DialogEvent e;
    while (dlg.PollEvent(&e)) DispatchDialogEvent(&w, e);
    EXPECT_TRUE(dlg.Destroyed()) << closeBox;
    EXPECT_EQ(w.GetHwnd(), nullptr);
    EXPECT_EQ(Get("setting.dat"), before) << closeBox;
  }
  EXPECT_TRUE(procs_.started.empty());
}

TEST_F(DialogSettingTest, StartSavesClosesAndStartsTheGame) {
  auto w = Open();
  dlg_.Toggle(IDC_FULLSCREEN);
  dlg_.Click(IDC_LAUNCH);
  Pump(w.get());
  EXPECT_TRUE(dlg_.Destroyed());
  EXPECT_EQ(w->GetHwnd(), nullptr);
  EXPECT_EQ(Saved().fullScreen, 1);
  ASSERT_EQ(procs_.started.size(), 1u);
  EXPECT_EQ(procs_.started[0], "BrassWren");
  EXPECT_EQ(w->LaunchedGame(), 1);  // the fake's id: the launcher waits for that game's window
  EXPECT_TRUE(boxes_.Entries().empty());
}

TEST_F(DialogSettingTest, GameThatCannotStartIsReported) {
  procs_.startResult = false;
  auto w = Open();
  dlg_.Click(IDC_LAUNCH);
  Pump(w.get());
  EXPECT_TRUE(dlg_.Destroyed());  // the launcher still ends
  EXPECT_EQ(w->LaunchedGame(), 0);  // and waits for no game
  ASSERT_EQ(boxes_.Entries().size(), 1u);
  EXPECT_EQ(boxes_.Entries()[0].text, "ブラス・レンを起動できませんでした");
  EXPECT_EQ(boxes_.Entries()[0].caption, "エラー");
  EXPECT_EQ(boxes_.Entries()[0].kind, plat::MsgBoxKind::OkError);
}

TEST_F(DialogSettingTest, HighScoreResetAsksFirst) {
  ScoreData mine;
  InitScoreData(&mine);
  mine.Name[0] = "ACE";
  mine.Score[0] = 12345678;
  std::vector<uint8_t> before;
  ASSERT_TRUE(EncodeScoreFile(mine, &before));
  Put("score.dat", before);
  auto w = Open();

  boxes_.answer = plat::MsgBoxResult::No;
  dlg_.Click(IDC_RESET_SCORE);
  Pump(w.get());
  EXPECT_EQ(Get("score.dat"), before);
  ASSERT_EQ(boxes_.Entries().size(), 1u);
  EXPECT_EQ(boxes_.Entries()[0].text, "ハイスコアデータをリセットして\nよろしいですか？");
  EXPECT_EQ(boxes_.Entries()[0].caption, "確認");
  EXPECT_EQ(boxes_.Entries()[0].kind, plat::MsgBoxKind::YesNo);

  boxes_.answer = plat::MsgBoxResult::Yes;
  dlg_.Click(IDC_RESET_SCORE);
  Pump(w.get());
  ScoreData defaults;
  InitScoreData(&defaults);
  std::vector<uint8_t> want;
  ASSERT_TRUE(EncodeScoreFile(defaults, &want));
  EXPECT_EQ(Get("score.dat"), want);
  EXPECT_FALSE(dlg_.Destroyed());  // usable again
  EXPECT_TRUE(Get("setting.dat").empty());
}

TEST_F(DialogSettingTest, ResetWritesTheDefaultsWhenNoScoreFileExists) {
  EXPECT_TRUE(ResetHighScore());
  ScoreData read;
  ASSERT_TRUE(LoadScoreData(&read));
  for (int i = 0; i < kScoreRows; ++i) {
    EXPECT_EQ(read.Name[i], "");
    EXPECT_EQ(read.Score[i], 1000000 - 100000 * i);
    EXPECT_EQ(read.Stage[i], 0);
  }
}

// A file where the save folder must be (a write that fails even as root):
// each save says so in a box that names the file and the cause. Apply keeps
// the dialog, to try again or cancel; start still starts the game, on the
// settings the file holds; the reset gives false.
TEST_F(DialogSettingTest, AFailedSaveIsSaidInABoxWithTheFileAndItsCause) {
  ASSERT_TRUE(plat::WriteWholeFile(Folder(), "x", 1));
  const std::string cause = ": Not a directory";
  auto expectBox = [&](const std::string& text) {
    const auto boxes = boxes_.Entries();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, text);
    EXPECT_EQ(boxes[0].caption, "エラー");
    EXPECT_EQ(boxes[0].kind, plat::MsgBoxKind::OkError);
  };
  const std::string notSaved = "設定を保存できませんでした\n" + plat::Utf8ToCp932(Folder()) + "/setting.dat" + cause;
  auto w = Open();
  dlg_.Toggle(IDC_FULLSCREEN);
  dlg_.Click(IDC_APPLY);
  Pump(w.get());
  expectBox(notSaved);
  EXPECT_FALSE(dlg_.Destroyed());
  EXPECT_NE(w->GetHwnd(), nullptr);

  boxes_.Clear();
  boxes_.answer = plat::MsgBoxResult::Yes;
  EXPECT_FALSE(ResetHighScore());
  ASSERT_EQ(boxes_.Entries().size(), 2u);  // the question, then the failure
  {
    const auto boxes = boxes_.Entries();
    EXPECT_EQ(boxes[1].text, "ハイスコアデータをリセットできませんでした\n" + plat::Utf8ToCp932(Folder()) + "/score.dat" + cause);
    EXPECT_EQ(boxes[1].caption, "エラー");
    EXPECT_EQ(boxes[1].kind, plat::MsgBoxKind::OkError);
  }

  boxes_.Clear();
  dlg_.Click(IDC_LAUNCH);
  Pump(w.get());
  expectBox(notSaved);
  EXPECT_TRUE(dlg_.Destroyed());
  EXPECT_EQ(procs_.started, std::vector<std::string>{"BrassWren"});
  std::vector<uint8_t> blocker;
  ASSERT_TRUE(plat::ReadWholeFile(Folder(), blocker));
  EXPECT_EQ(blocker, std::vector<uint8_t>{'x'});
}

// Without a documents folder there is no file to name: the lookup's line
// on stderr says what is wrong with HOME, and apply closes as ever.
TEST_F(DialogSettingTest, WithoutADocumentsFolderApplyClosesWithoutABox) {
  setenv("HOME", "relative", 1);
  auto w = Open();
  dlg_.Click(IDC_APPLY);
  Pump(w.get());
  EXPECT_TRUE(dlg_.Destroyed());
  EXPECT_TRUE(boxes_.Entries().empty());
}

// Once the folder can be written, apply saves and closes as ever.
TEST_F(DialogSettingTest, ApplyAfterAFailedSaveSavesAndCloses) {
  ASSERT_TRUE(plat::WriteWholeFile(Folder(), "x", 1));
  auto w = Open();
  dlg_.Toggle(IDC_FULLSCREEN);
  dlg_.Click(IDC_APPLY);
  Pump(w.get());
  ASSERT_FALSE(dlg_.Destroyed());
  ASSERT_TRUE(plat::RemoveFile(Folder()));
  boxes_.Clear();
  dlg_.Click(IDC_APPLY);
  Pump(w.get());
  EXPECT_TRUE(dlg_.Destroyed());
  EXPECT_TRUE(boxes_.Entries().empty());
  EXPECT_EQ(Saved().fullScreen, 1);
}

TEST_F(DialogSettingTest, OpenSaveFolderCreatesItAndHandsItToTheFileManager) {
  // On a fresh account the documents folder is made too.
  ASSERT_EQ(rmdir((home_ / "Documents").c_str()), 0);
  auto w = Open();
  dlg_.Click(IDC_OPEN_FOLDER);
  dlg_.Click(IDC_OPEN_FOLDER);
  Pump(w.get());
  ASSERT_EQ(procs_.opened.size(), 2u);
  EXPECT_EQ(procs_.opened[0], Folder());
  EXPECT_TRUE(plat::IsDirectory(Folder()));
  EXPECT_FALSE(dlg_.Destroyed());
}

// No file manager takes the folder: the opener cannot start (xdg-open
// missing) or it ends with a failure. Either way a box names the folder,
// which is there all the same; an opener that works says nothing.
TEST_F(DialogSettingTest, ASaveFolderNoFileManagerOpensIsNamedInABox) {
  const struct {
    const char* what;
    bool starts, fails;
  } cases[] = {{"opens", true, false}, {"opener missing", false, false}, {"opener fails", true, true}};
  auto w = Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.Clear();
    procs_.openResult = c.starts;
    procs_.openerFails = c.fails;
    dlg_.Click(IDC_OPEN_FOLDER);
    Pump(w.get());
    EXPECT_TRUE(plat::IsDirectory(Folder()));
    // A failing opener is known when it ends, which the dialog's loop collects.
    EXPECT_EQ(boxes_.Entries().size(), c.starts ? 0u : 1u);
    ReapSaveFolderOpeners();
    ReapSaveFolderOpeners();  // once only
    const auto boxes = boxes_.Entries();
    if (c.starts && !c.fails) {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "セーブフォルダを開けませんでした\n" + plat::Utf8ToCp932(Folder()));
    EXPECT_EQ(boxes[0].caption, "エラー");
    EXPECT_EQ(boxes[0].kind, plat::MsgBoxKind::OkError);
    EXPECT_FALSE(dlg_.Destroyed());
  }
}

TEST_F(DialogSettingTest, MissingControlsAreReportedAndSkipped) {
  dlg_.Remove(IDC_ASPECT);
  dlg_.Remove(IDC_RESOLUTION);
  dlg_.Remove(IDC_BACKBUFFER);
  auto w = Open();
  std::vector<std::string> texts;
  for (const auto& e : boxes_.Entries()) {
    EXPECT_EQ(e.caption, "Error!!");
    texts.push_back(e.text);
  }
  // Combo fill, the check box, the combo selection, the combo read of the
  // back-buffer update, then its edit (the first size is covered).
  std::vector<std::string> want = {"0062: コンボボックスの初期化2に失敗", "0082: チェックボックスの初期化2に失敗",
                                   "0062: コンボボックスの初期化2に失敗", "0062: コンボボックスの初期化2に失敗",
                                   "0091: エディットボックスの初期化2に失敗"};
  EXPECT_EQ(texts, want);
  boxes_.Clear();
  dlg_.Toggle(IDC_FULLSCREEN);
  dlg_.Click(IDC_APPLY);
  Pump(w.get());
  SettingData d = Saved();
  EXPECT_EQ(d.fullScreen, 1);
  EXPECT_EQ(d.aspectAdjust, 0);
  EXPECT_EQ(d.screenSizeIndex, -1);
}

TEST(DialogSettingIds, MessagesOtherThanTheHandledOnesDoNothing) {
  plat::FakeDialog dlg(MakeSettingDialogLayout());
  plat::RecordingMsgBoxSink boxes;
  plat::SetMsgBoxSink(&boxes);
  Wnd_DialogSetting w;
  w.Attach(&dlg);
  // A combo notification other than a selection change, and an unknown id.
  EXPECT_EQ(w.MsgProc(w.GetHwnd(), WM_COMMAND, MakeCommandWParam(IDC_RESOLUTION, 3), 0), 0);
  EXPECT_EQ(w.MsgProc(w.GetHwnd(), WM_COMMAND, MakeCommandWParam(1, 0), 0), 0);
  EXPECT_EQ(w.MsgProc(w.GetHwnd(), 0x0100, 13, 0), 0);
  EXPECT_FALSE(dlg.Destroyed());
  EXPECT_EQ(w.GetPresentParams(), nullptr);
  EXPECT_EQ(w.GetReserved(), 0u);
  plat::SetMsgBoxSink(nullptr);
}

// The launcher runs in its own folder only when that is a game folder (the
// data and the game beside it); otherwise where it was started, when that
// holds the data. When neither does, one line says which folder it needs.
TEST(LauncherFolder, OwnGameFolderFirstThenTheOneItWasStartedIn) {
  bwtest::TempDir dir;
  auto game = [&](const std::string& f, bool data, bool program) {
    ASSERT_TRUE(plat::CreateDirectories(dir / f));
    if (data) ASSERT_TRUE(plat::MakeDirectory(dir / (f + "/ArcFiles")));
    if (program) {
      ASSERT_TRUE(dir.Write(f + "/BrassWren", "#!/bin/sh\n"));
      ASSERT_EQ(chmod((dir / (f + "/BrassWren")).c_str(), 0755), 0);
    }
  };
  game("full", true, true);
  game("data", true, false);
  game("program", false, true);
  game("empty", false, false);
  ASSERT_TRUE(dir.Write("plain/BrassWren", "not a program"));  // not executable
  ASSERT_TRUE(plat::MakeDirectory(dir / "plain/ArcFiles"));
  const std::string mustSit = " is no game folder: the launcher must sit in the game folder, beside BrassWren and ArcFiles";
  const struct {
    const char* own;
    const char* here;
    const char* runIn;
    std::string line;  // folders named by the dir's path
  } cases[] = {
      {"full", "empty", "full", ""},
      {"full", "data", "full", ""},        // its own game folder wins
      {"program", "data", "data", ""},     // kept elsewhere, started in the game folder
      {"program", "full", "full", ""},
      {"program", "empty", "empty", "neither {empty} nor {program} is a game folder: start the launcher in the "
                                    "folder that holds ArcFiles, or put it there beside BrassWren"},
      {"program", "program", "program", "{program}" + mustSit},
      {"data", "full", "full", "{data}" + mustSit},  // no game beside it to start
      {"plain", "data", "data", "{plain}" + mustSit},
      {"empty", "empty", "empty", "{empty}" + mustSit},
  };
  auto named = [&](std::string s) {
    for (size_t at; (at = s.find('{')) != std::string::npos;) {
      size_t end = s.find('}', at);
      s.replace(at, end - at + 1, dir / s.substr(at + 1, end - at - 1));
    }
    return s;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.own) + " started in " + c.here);
    std::string line = "left over";
    EXPECT_EQ(ChooseLauncherFolder(dir / c.own, dir / c.here, &line), dir / c.runIn);
    EXPECT_EQ(line, c.line.empty() ? "" : "BrassWren_Dialog: " + named(c.line));
  }
  // Its own folder unknown.
  std::string line;
  EXPECT_EQ(ChooseLauncherFolder("", dir / "full", &line), dir / "full");
  EXPECT_EQ(line, "BrassWren_Dialog: its folder" + mustSit);
}

TEST(ProcessNames, OnlyPlainNamesBesideTheProgram) {
  const struct {
    const char* name;
    bool ok;
  } cases[] = {{"BrassWren", true}, {"", false}, {".", false}, {"..", false},
               {"../BrassWren", false}, {"/bin/sh", false}, {"a/b", false}, {"x..y", false}};
  for (const auto& c : cases) EXPECT_EQ(plat::IsPlainProgramName(c.name), c.ok) << c.name;
  EXPECT_FALSE(plat::StartProgramBeside("../BrassWren"));  // the real service refuses before spawning
}

}  // namespace
