// A temporary game folder with the whole game started on the fake backends
// (fake window and input, recorder device, a clock that moves with the
// frames), for tests that run the game flow frame by frame.
#pragma once
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "framework/app.h"
#include "framework/display_modes.h"
#include "framework/file_util.h"
#include "framework/wnd_main.h"
#include "game/game_main.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/gpu.h"
#include "platform/input.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "tests/support/game_files.h"
#include "tests/support/proc.h"

namespace flowtest {

// Time moves when the main thread sleeps (the frame wait) and, while
// ticking, by 1 ms per reading on the main thread, so the loaders' time
// slices end. Other threads really sleep and do not move it.
class FlowClock final : public plat::Clock {
 public:
  uint32_t Now() override {
    if (ticking && std::this_thread::get_id() == main_) return now_.fetch_add(1) + 1;
    return now_.load();
  }
  void Sleep(uint32_t ms) override {
    if (std::this_thread::get_id() == main_)
      now_.fetch_add(ms);
    else
      usleep(ms * 1000);
  }
  void Set(uint32_t t) { now_.store(t); }
  void Advance(uint32_t ms) { now_.fetch_add(ms); }
  std::atomic<bool> ticking{true};

 private:
  std::atomic<uint32_t> now_{100000};
  std::thread::id main_ = std::this_thread::get_id();
};

class GameFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/bw_flow_XXXXXX";
    root_ = mkdtemp(tmpl);
    char cwd[4096];
    oldCwd_ = getcwd(cwd, sizeof cwd) ? cwd : ".";
    ASSERT_TRUE(bwtest::WriteStartupFiles(root_));
    ASSERT_EQ(chdir(root_.c_str()), 0);
    setenv("HOME", root_.c_str(), 1);
    ASSERT_TRUE(plat::MakeDirectory(root_ + "/Documents"));  // where saves go
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DOCUMENTS_DIR");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    plat::SetWindowBackend(plat::WindowBackend::Fake);
    gpu::SetDefaultBackend(gpu::Backend::Recorder);
    plat::SetMsgBoxSink(&box_);
    plat::SetInputSource(&keys_);
    plat::SetClock(&clock_);
    plat::ResetMessageQueue();
    modes_ = {{1280, 720, 32, 60}};
    plat::SetFakeDisplayModes(&modes_, 1280, 720);
    GetDisplayModeList()->Build();
  }
  void TearDown() override {
    ShutdownThreads();
    (void)!chdir(oldCwd_.c_str());
    plat::SetMsgBoxSink(nullptr);
    plat::SetInputSource(nullptr);
    plat::SetClock(nullptr);
    plat::SetFakeDisplayModes(nullptr);
    std::string cmd = "rm -rf '" + root_ + "'";
    (void)!system(cmd.c_str());
  }

  // A file of the game folder, path relative to it.
  void PutFile(const std::string& relative, const std::vector<uint8_t>& bytes) {
    std::string path = root_ + "/" + relative;
    ASSERT_TRUE(plat::CreateDirectories(path.substr(0, path.rfind('/'))));
    ASSERT_TRUE(plat::WriteWholeFile(path, bytes.data(), bytes.size()));
  }
  // Tests call ASSERT_TRUE(Start()): a failed start-up ends the test there
  // instead of running on without a game.
  [[nodiscard]] bool Start() {
    if (!InitApplication()) {
      ADD_FAILURE() << "start-up failed; boxes: " << testing::PrintToString(Boxes());
      return false;
    }
    game_ = GetGameMain();
    window_ = game_ && GetWndMain() ? static_cast<plat::Window*>(GetWndMain()->GetHwnd()) : nullptr;
    if (!game_ || !window_) {
      ADD_FAILURE() << "start-up left no game or no window";
      return false;
    }
    plat::SetFakeFocus(window_, true);
    return true;
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& e : box_.Entries()) out.push_back(e.text);
    return out;
  }

  // Frames until the state is `state` (recording every frame's state);
  // false when the game ended or it took too long.
  bool RunUntil(int32_t state, int maxFrames = 5000) {
    const long long deadline = bwtest::NowMs() + kLoadBoundMs;
    for (int i = 0; i < maxFrames;) {
      if (game_->State == state) return true;
      bool alive = game_->RunFrame();
      states_.push_back(game_->State);
      if (!alive) return game_->State == state;
      if (!WaitingOnLoaders(deadline)) ++i;
    }
    return game_->State == state;
  }
  // The loader threads run in real time while the frames run on the fake
  // clock: on a busy machine a load can outlast any frame budget, so frames
  // spent loading do not count (up to a real-time bound).
  static constexpr long long kLoadBoundMs = bwtest::kHangMs;
  bool WaitingOnLoaders(long long deadline) {
    if (!IsLoading(game_) || bwtest::NowMs() > deadline) return false;
    usleep(1000);
    return true;
  }
  void Frame() {
    running_ = game_->RunFrame();
    states_.push_back(game_->State);
  }
  // A key held for one frame.
  void Press(int vk) {
    keys_.SetKey(vk, true);
    Frame();
    keys_.SetKey(vk, false);
  }
  // The distinct states in the order they came.
  std::vector<int32_t> Visited() const {
    std::vector<int32_t> v;
    for (int32_t s : states_)
      if (v.empty() || v.back() != s) v.push_back(s);
    return v;
  }

  std::string root_, oldCwd_;
  std::vector<plat::DisplayModeInfo> modes_;
  plat::RecordingMsgBoxSink box_;
  plat::FakeInput keys_;
  FlowClock clock_;
  Game_Main* game_ = nullptr;
  plat::Window* window_ = nullptr;
  std::vector<int32_t> states_;
  bool running_ = true;
};

}  // namespace flowtest
