// Start-up, the frame and the shut-down on the fake backends.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/device_holder.h"
#include "framework/display_modes.h"
#include "framework/file_manager.h"
#include "framework/wnd_main.h"
#include "game/game_main.h"
#include "graphics/effect.h"
#include "graphics/font_debug.h"
#include "graphics/sprite_mgr.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/gpu.h"
#include "platform/gpu_effect.h"
#include "platform/gpu_sprite.h"
#include "platform/gpu_texture.h"
#include "platform/input.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "tests/support/game_files.h"
#include "tests/support/proc.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

namespace {

class FakeBackends : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/bw_startup_XXXXXX";
    home_ = mkdtemp(tmpl);
    // The game folder: start-up reads its files relative to the current folder.
    char cwd[4096];
    oldCwd_ = getcwd(cwd, sizeof cwd) ? cwd : ".";
    ASSERT_TRUE(bwtest::WriteStartupFiles(home_));
    ASSERT_EQ(chdir(home_.c_str()), 0);
    setenv("HOME", home_.c_str(), 1);
    ASSERT_TRUE(plat::MakeDirectory(home_ + "/Documents"));  // where saves go
    unsetenv("XDG_CONFIG_HOME");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    plat::SetWindowBackend(plat::WindowBackend::Fake);
    gpu::SetDefaultBackend(gpu::Backend::Recorder);
    plat::SetMsgBoxSink(&box_);
    plat::SetInputSource(&input_);
    plat::ResetMessageQueue();
  }
  void TearDown() override {
    (void)!chdir(oldCwd_.c_str());
    plat::SetMsgBoxSink(nullptr);
    plat::SetInputSource(nullptr);
    plat::SetFakeDisplayModes(nullptr);
    std::string cmd = "rm -rf '" + home_ + "'";
    (void)!system(cmd.c_str());
  }
  void Modes(std::vector<plat::DisplayModeInfo> modes) {
    modes_ = std::move(modes);
    plat::SetFakeDisplayModes(&modes_, 1920, 1080);
    GetDisplayModeList()->Build();
  }
  static bool Has(const std::vector<std::string>& calls, const std::string& prefix) {
    return std::any_of(calls.begin(), calls.end(),
                       [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
  }

  std::string home_, oldCwd_;
  std::vector<plat::DisplayModeInfo> modes_;
  plat::RecordingMsgBoxSink box_;
  plat::FakeInput input_;
};

TEST_F(FakeBackends, DeviceAttemptsFallBackThenFailWithTheirMessage) {
  plat::WindowDesc d;
  d.width = 64;
  d.height = 32;
  plat::Window* w = plat::CreateWindow(d);
  gpu::PresentParams pp;
  pp.backBufferWidth = 64;
  pp.backBufferHeight = 32;
  pp.window = w;
  DeviceHolder holder;
  gpu::SetCreateFailures({0});
  EXPECT_NE(DX9_CreateDevice(&holder, &pp), nullptr);  // the second attempt
  EXPECT_NE(holder.m_Device, nullptr);
  gpu::SetCreateFailures({0, 1});
  EXPECT_EQ(DX9_CreateDevice(&holder, &pp), nullptr);
  gpu::SetCreateFailures({});
  pp.window = nullptr;  // no window, no device
  EXPECT_EQ(DX9_CreateDevice(&holder, &pp), nullptr);
  auto e = box_.Entries();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].text, "Direct3Dデバイスの作成に失敗しました");
  plat::DestroyWindow(w);
}

TEST_F(FakeBackends, StartsRunsFramesAndShutsDownInOrder) {
  Modes({{1920, 1080, 32, 60}, {1280, 720, 32, 60}});
  ASSERT_TRUE(InitApplication());
  EXPECT_TRUE(box_.Entries().empty());
  Wnd_Main* wnd = GetWndMain();
  Game_Main* game = GetGameMain();
  auto* window = static_cast<plat::Window*>(wnd->GetHwnd());
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(plat::IsWindowVisible(window));
  EXPECT_FALSE(plat::IsCursorShown());
  EXPECT_EQ(wnd->m_GameWidth, 1280);
  EXPECT_EQ(wnd->m_ModeWidth, 1280);  // the narrowest mode that covers the size
  gpu::Device* dev = wnd->m_Device;
  ASSERT_NE(dev, nullptr);
  ASSERT_EQ(dev, GetDeviceHolder()->m_Device);
  EXPECT_EQ(dev->GetViewport().width, 1280u);

  // Frames draw and present, the letterbox rectangle to the window.
  dev->ClearCalls();
  ASSERT_TRUE(game->RunFrame());
  ASSERT_TRUE(game->RunFrame());
  std::vector<std::string> calls = dev->Calls();
  EXPECT_TRUE(Has(calls, "Clear 3 ff000000 1"));
  EXPECT_TRUE(Has(calls, "BeginScene"));
  EXPECT_TRUE(Has(calls, "Present src 0,0,1280,720 dst 0,0,1280,720"));
  EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("EndScene")), 2);

  // Q toggles the overlay once per press.
  input_.SetKey('Q', true);
  plat::SetFakeFocus(window, true);
  game->RunFrame();
  game->RunFrame();
  EXPECT_EQ(game->DebugOverlay, 1);

  // State 61 ends the frame before anything is drawn.
  dev->ClearCalls();
  game->State = kStateQuit;
  EXPECT_FALSE(game->RunFrame());
  EXPECT_TRUE(dev->Calls().empty());
  game->State = 0;

  // Closing the window: the loop ends by itself, threads stopped and joined.
  plat::PostMessage(window, WM_CLOSE);
  EXPECT_EQ(RunMessageLoop(), 0);
  EXPECT_EQ(wnd->GetHwnd(), nullptr);
  EXPECT_FALSE(plat::IsWindow(window));
  EXPECT_EQ(wnd->GetPresentParams(), nullptr);
  EXPECT_FALSE(game->RunFrame());
  File_Request* req = GetFileManager()->Request(0, "ArcFiles\\x");
  EXPECT_TRUE(req->IsDone());  // no loader runs any more
  req->Delete();
  ShutdownThreads();  // idempotent
}

// A second start-up in one process (the game-flow tests start the game once
// per test) replaces the device while the managers still hold what the
// first one made; they let go of it without reaching the old device, and
// the game draws on the new one.
TEST_F(FakeBackends, SecondStartUpReplacesTheDeviceUnderTheManagers) {
  Modes({{1280, 720, 32, 60}});
  ASSERT_TRUE(InitApplication());
  Game_Main* game = GetGameMain();
  gpu::Device* first = GetDeviceHolder()->m_Device;
  ASSERT_TRUE(game->RunFrame());
  ASSERT_NE(GetFontDebug()->m_Texture, nullptr);
  EXPECT_EQ(GetFontDebug()->m_Texture->GetDevice(), first);
  EXPECT_GT(first->ResourceCount(), 0u);

  ASSERT_TRUE(InitApplication()) << (box_.Entries().empty() ? "" : box_.Entries()[0].text);
  gpu::Device* second = GetDeviceHolder()->m_Device;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetWndMain()->m_Device, second);
  EXPECT_EQ(GetFontDebug()->m_Texture->GetDevice(), second);
  EXPECT_EQ(GetSpriteMgr()->m_Sprite->GetDevice(), second);
  EXPECT_EQ(GetEffectHolder()->Effect->GetDevice(), second);
  second->ClearCalls();
  ASSERT_TRUE(game->RunFrame());
  EXPECT_TRUE(Has(second->Calls(), "SpriteBegin"));
  EXPECT_TRUE(Has(second->Calls(), "Present"));
  EXPECT_TRUE(box_.Entries().empty());
  ShutdownThreads();
}

TEST_F(FakeBackends, WindowProcedureHandlesCloseAndScreenSaver) {
  Wnd_Main w;
  ASSERT_TRUE(w.Init(false, 1280, 720, 1024, 768, 60));
  auto* h = static_cast<plat::Window*>(w.GetHwnd());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(plat::GetWindowUserData(h), static_cast<IWindow*>(&w));
  EXPECT_EQ(w.GetPresentParams(), w.m_FullPP);
  EXPECT_FALSE(w.GetPresentParams()->windowed);
  EXPECT_EQ(w.m_WindowedPP->backBufferWidth, 1280u);
  EXPECT_EQ(w.m_FullPP->backBufferWidth, 1024u);
  EXPECT_EQ(w.m_FullPP->refreshRate, 60u);
  EXPECT_EQ(w.m_SrcRect.right, 1024);
  EXPECT_EQ(w.GetReserved(), 0u);
  EXPECT_FALSE(w.BeginFrame());  // no device yet
  EXPECT_FALSE(w.EndFrame());
  plat::Msg m{h, WM_SYSCOMMAND, SC_SCREENSAVE, 0};
  EXPECT_EQ(plat::DispatchMessage(m), 0);
  EXPECT_TRUE(plat::IsWindow(h));
  m.message = WM_CLOSE;
  m.wParam = 0;
  plat::DispatchMessage(m);
  EXPECT_FALSE(plat::IsWindow(h));
  EXPECT_EQ(w.GetHwnd(), nullptr);
  EXPECT_EQ(w.m_FullPP, nullptr);
  w.Release();  // again: nothing left to free
}

// Runs last: a failed start-up stops the process's loader threads for good.
TEST_F(FakeBackends, NoModeCoversTheScreenSize) {
  Modes({{1024, 768, 32, 60}, {1920, 1080, 16, 60}});  // 1280 x 720 needs a 32-bit mode
  EXPECT_EQ(WinMain(), 1);
  auto e = box_.Entries();
  ASSERT_EQ(e.size(), 2u);
  // The message, and why under it.
  EXPECT_EQ(e[0].text, "グラフィックカード・モニタ・モニタ設定のいずれかが基準を満たしていません\n"
                       "no 32-bit display mode of at least 1280x720 (1 modes)");
  EXPECT_EQ(e[1].text, "初期化失敗!!");
  EXPECT_EQ(e[0].caption, "Error!!");
  EXPECT_EQ(e[1].caption, "Error!!");
}

// The game's end as the process ends: main returns, and the exit destructor
// of the main window destroys the window through the backend (SDL gives the
// desktop its display mode back only then). Once the display is lost, the
// I/O-error handler ends the process before any of that, and nothing is torn
// down. The game runs in a child: this test program once more, on this test
// alone.
struct ExitCase {
  const char* how;
  int status;
  const char* report;  // what the child's last exit handler says, or ""
};

class GameExit : public ::testing::TestWithParam<ExitCase> {};

using bwtest::ReadText;

TEST_P(GameExit, TheMainWindowIsTornDownUnlessTheDisplayIsLost) {
  const ExitCase& c = GetParam();
  bwtest::XServer x;
  ASSERT_TRUE(x.Start(640, 480));
  bwtest::TempFolder scratch;
  const std::string self = bwtest::SelfPath();
  ASSERT_FALSE(self.empty());
  const std::string log = scratch.path() + "/child.log";
  bwtest::Process child;
  ASSERT_TRUE(child.Start({self, "--gtest_also_run_disabled_tests", "--gtest_filter=FakeBackends.DISABLED_GameExitChild"},
                          {std::string("BW_EXIT_CHILD=") + c.how, "BW_EXIT_SCRATCH=" + scratch.path(),
                           "DISPLAY=" + x.display(), "GTEST_TOTAL_SHARDS=1", "GTEST_SHARD_INDEX=0"},
                          scratch.path(), log));
  if (std::string(c.how) == "lost") {
    for (long long end = bwtest::NowMs() + bwtest::kHangMs;
         bwtest::NowMs() < end && child.Running() && ReadText(log).find("connected") == std::string::npos;)
      bwtest::SleepMs(20);
    ASSERT_NE(ReadText(log).find("connected"), std::string::npos) << ReadText(log);
    x.Stop();
    std::ofstream(scratch.path() + "/gone") << "gone\n";
  }
  EXPECT_EQ(child.Wait(bwtest::kHangMs), c.status) << ReadText(log);
  const std::string text = ReadText(log);
  if (*c.report) {
    EXPECT_NE(text.find(c.report), std::string::npos) << text;
  } else {
    EXPECT_EQ(text.find("torn down"), std::string::npos) << text;
    EXPECT_NE(text.find("the connection to the display " + x.display() + " is lost; ending\n"), std::string::npos)
        << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, GameExit,
                         ::testing::Values(ExitCase{"normal", 0, "windows torn down: 1\n"},
                                           ExitCase{"lost", 1, ""}),
                         [](const auto& info) { return std::string(info.param.how); });

TEST_F(FakeBackends, DISABLED_GameExitChild) {
  const char* how = getenv("BW_EXIT_CHILD");
  if (!how) GTEST_SKIP() << "run by GameExit";
  // Registered before the main window exists: it runs after the window's
  // exit destructor.
  std::atexit([] {
    std::printf("windows torn down: %d\n", plat::FakeWindowTeardowns());
    std::fflush(stdout);
  });
  Modes({{1280, 720, 32, 60}});
  ASSERT_TRUE(InitApplication());
  ASSERT_TRUE(GetGameMain()->RunFrame());
  if (std::string(how) == "lost") {
    // The video start sets the I/O-error handler, which serves every
    // connection of the process.
    ASSERT_TRUE(plat::EnsureSdlVideo());
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    std::printf("connected\n");
    std::fflush(stdout);
    const std::string gone = std::string(getenv("BW_EXIT_SCRATCH")) + "/gone";
    while (access(gone.c_str(), F_OK) != 0) bwtest::SleepMs(10);
    XSync(d, False);
  }
  std::exit(0);  // as main's return
}

}  // namespace
