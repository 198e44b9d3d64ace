/*
 * Takes a settings chip through its whole life: a set-up frame, a frame that writes the hand-off
 * file and starts the external program, waiting frames until that program ends, then the clean-up
 * and a closing message. Process launcher, message box and window are fakes, and the file lands in
 * a scratch folder that SetUp makes the current one. Tests set the launcher's flags, step the chip
 * and compare the text commands of each frame as short strings. Current folder, launcher, message
 * box and window backend are global to the process, so the tests cannot run side by side in one
 * process.
 */
#include <unistd.h>

#include "graphics/font_gdi.h"
#include "hud_fixture.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/window.h"
#include "stage/stg_data.h"
#include "support/proc.h"

namespace {

// The result of the read is dropped, so tests compare the size or the bytes to see that the file
// was there.
std::vector<uint8_t> FileBytes(const std::string& path) {
  std::vector<uint8_t> b;
  plat::ReadWholeFile(path, b);
  return b;
}

// The settings chip runs in a scratch current folder, with a fake window that
// has the focus, a fake process launcher and a recording message box.
class SequenceTest : public HudFixture {
 protected:
  void SetUp() override {
    HudFixture::SetUp();
    char cwd[4096];
    oldCwd_ = getcwd(cwd, sizeof cwd) ? cwd : ".";
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    plat::SetProcessService(&launcher);
    plat::SetMsgBoxSink(&box);
    plat::SetWindowBackend(plat::WindowBackend::Fake);
    plat::WindowDesc d;
    d.titleCp932 = "game";
    d.width = 64;
    d.height = 64;
    window = plat::CreateWindow(d);
    ASSERT_NE(window, nullptr);
    // The window has the focus before the chip runs, so the tests can see it lost at the launch
    // and given back afterwards.
    plat::SetFakeFocus(window, true);
    GameAct_Base* seq = Class(kSequence);
    // The class object gets pointers to members of this fixture, so a test can fill stg and read
    // font directly.
    seq->m_FontGdi = &font;
    seq->m_StgData = &stg;
    chip = Place(MakeChara(kSequence));
    Start();
  }
  void TearDown() override {
    plat::DestroyWindow(window);
    // Launcher and box are members of this fixture, so both are unhooked before they are
    // destroyed.
    plat::SetProcessService(nullptr);
    plat::SetMsgBoxSink(nullptr);
    (void)!chdir(oldCwd_.c_str());
    HudFixture::TearDown();
  }

  // This frame's text commands as "C<colour>", "S<x>,<y>", "P<x>,<y>", text.
  std::vector<std::string> Step2() {
    // Without this the commands of earlier frames would still be in the list and be returned
    // again.
    font.ClearCmds();
    Step();
    std::vector<std::string> out;
    for (int32_t i = 0; i < font.m_Cmds.Count(); ++i) {
      const GdiFontCmd& c = font.m_Cmds[i];
      char buf[300];
      switch (c.kind) {
        case 'C': std::snprintf(buf, sizeof buf, "C%08X", c.colour); break;
        case 'S': std::snprintf(buf, sizeof buf, "S%g,%g", c.scaleX, c.scaleY); break;
        case 'P': std::snprintf(buf, sizeof buf, "P%g,%g", c.penX, c.penY); break;
        default: std::snprintf(buf, sizeof buf, "%s", c.text); break;
      }
      out.push_back(buf);
    }
    return out;
  }
  // The status line is four commands in this order: colour, scale, pen position, text. Whole lists
  // are compared, so one more command in the frame fails the test.
  static std::vector<std::string> Status(const char* text) {
    return {"CFFFF0000", "S1,1", "P0,688", text};
  }

  bwtest::TempFolder dir_;
  std::string oldCwd_;
  plat::FakeProcessService launcher;
  plat::RecordingMsgBoxSink box;
  plat::Window* window = nullptr;
  Font_Gdi font;
  StgData stg;
  Chip* chip = nullptr;
};

TEST_F(SequenceTest, StartsTheGameBesideItselfWaitsWithInputOffThenCleansUp) {
  stg.HandOffText = "hand";
  EXPECT_TRUE(Step2().empty());  // set-up frame
  EXPECT_TRUE(launcher.started.empty());
  EXPECT_FALSE(plat::FileExists(kHandOffFile));

  EXPECT_TRUE(Step2().empty());
  EXPECT_EQ(launcher.started, std::vector<std::string>{"BrassWren"});
  // The text follows its length, which is stored in two bytes, low byte first: 4, 0 for the four
  // letters.
  EXPECT_EQ(FileBytes(kHandOffFile), (std::vector<uint8_t>{4, 0, 'h', 'a', 'n', 'd'}));
  EXPECT_FALSE(plat::IsWindowEnabled(window));
  EXPECT_EQ(plat::GetActiveWindow(), nullptr);  // keys are not the game's now

  const uint32_t t0 = plat::TimeGetTime();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Step2(), Status("外部プログラム終了待ち"));
  // The stall is read from the platform clock: three waiting frames of 100 ms make exactly 300.
  EXPECT_EQ(plat::TimeGetTime() - t0, 300u);  // each waiting frame stalls 100 ms
  EXPECT_TRUE(plat::FileExists(kHandOffFile));
  EXPECT_FALSE(plat::IsWindowEnabled(window));

  // The started game's window has the focus meanwhile.
  plat::WindowDesc cd;
  cd.titleCp932 = "child";
  plat::Window* child = plat::CreateWindow(cd);
  plat::SetFakeFocus(child, true);
  launcher.running = false;
  // The frame that finds the program ended still draws the waiting text, and it already deletes
  // the file and enables the window. The closing message comes one frame later.
  EXPECT_EQ(Step2(), Status("外部プログラム終了待ち"));
  EXPECT_FALSE(plat::FileExists(kHandOffFile));
  EXPECT_TRUE(plat::IsWindowEnabled(window));
  EXPECT_EQ(plat::GetActiveWindow(), window);  // focused again
  plat::DestroyWindow(child);
  const uint32_t t1 = plat::TimeGetTime();
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Step2(), Status("[ESC]キーを押して終了して下さい"));
  EXPECT_EQ(plat::TimeGetTime(), t1);  // no more waiting
  EXPECT_EQ(launcher.started.size(), 1u);  // once per chip life
  EXPECT_TRUE(box.Entries().empty());

  // A new scene start runs the launcher again.
  launcher.running = true;
  Start();
  // The first step after a start is only the set-up; the launch happens in the second.
  Step2();
  Step2();
  EXPECT_EQ(launcher.started.size(), 2u);
}

TEST_F(SequenceTest, AFailedStartRemovesTheFileRestoresTheWindowAndSaysSo) {
  launcher.startResult = false;
  Step2();
  // The failed launch draws no text in its own frame; the message box reports it, and the next
  // frame goes straight to the closing message without waiting.
  EXPECT_TRUE(Step2().empty());
  EXPECT_FALSE(plat::FileExists(kHandOffFile));
  EXPECT_TRUE(plat::IsWindowEnabled(window));
  EXPECT_EQ(plat::GetActiveWindow(), window);
  const auto boxes = box.Entries();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "外部プログラムの起動失敗\nBrassWren");
  EXPECT_EQ(boxes[0].caption, "Error!!");
  EXPECT_EQ(boxes[0].kind, plat::MsgBoxKind::Ok);
  EXPECT_EQ(Step2(), Status("[ESC]キーを押して終了して下さい"));
  // Still one box after another frame: the launch is not tried again.
  EXPECT_EQ(box.Entries().size(), 1u);
}

TEST_F(SequenceTest, HandOffFileIsAU16LengthStringReplacingTheOldFile) {
  // The old content is longer than the first two cases write, so bytes left over from it would
  // show in the size check.
  ASSERT_TRUE(plat::WriteWholeFile(kHandOffFile, "an older and longer file", 24));
  struct Case {
    std::string text;
    size_t length;
  };
  // The length field holds at most 65535. The text of 70000 must be cut to that; a length that
  // merely wrapped round would read 70000 - 65536 = 4464.
  const Case cases[] = {{"", 0}, {"abc", 3}, {std::string(70000, 'x'), 65535}};
  for (const Case& k : cases) {
    ASSERT_TRUE(WriteHandOffFile(kHandOffFile, k.text));
    const std::vector<uint8_t> b = FileBytes(kHandOffFile);
    ASSERT_EQ(b.size(), 2 + k.length);
    EXPECT_EQ(b[0] | (b[1] << 8), int(k.length));
    EXPECT_EQ(std::string(b.begin() + 2, b.end()), k.text.substr(0, k.length));
  }
  std::vector<plat::DirEntry> entries;
  ASSERT_TRUE(plat::ListDirectory(".", entries));
  EXPECT_EQ(entries.size(), 1u);  // no temporary left beside it
}

TEST_F(SequenceTest, AnUnsetSettingsCharaGivesTheGameFlowEveryKeyWithItsDefault) {
  const DX9_CChara* c = mgr.GetChara(MakeChara(kSequence));
  // The sizes are checked with a fatal assertion first, because the loops index up to 34 and 5.
  ASSERT_GE(c->ParamI.size(), 35u);
  // Every index up to 34 is a key: scene, sprite and sound ids, and the
  // extend step.
  for (size_t i = 0; i <= 34; ++i) EXPECT_EQ(c->ParamI[i], i == 32 ? 50000 : -1) << i;
  ASSERT_GE(c->ParamF.size(), 6u);
  const float f[] = {0.8f, 1.0f, 1.2f, 0.8f, 1.0f, 1.2f};
  // The comparison is exact: each default must convert to the very float that the literal gives.
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(c->ParamF[i], f[i]) << i;
}

}  // namespace
