// Shared set-up of the chara tests: a recording (or GL) device, a file
// manager over a temporary game folder, a chara manager wired to both, and
// a message-box recorder.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "framework/archive.h"
#include "framework/file_manager.h"
#include "graphics/chara_mgr.h"
#include "graphics/effect.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/gpu.h"
#include "platform/msgbox.h"
#include "support/proc.h"
#include "support/temp_dir.h"
#include "tools/lib/model_writer.h"

namespace charatest {

// The bytes are copied by range, so zero bytes and line ends in the asset stay as they are.
inline std::string SourceAsset(const std::string& name) {
  std::vector<uint8_t> bytes;
  plat::ReadWholeFile(std::string(BW_SOURCE_DIR) + "/assets/" + name, bytes);
  return std::string(bytes.begin(), bytes.end());
}

using Folder = bwtest::TempDir;

// SetUp wires the manager to the files and the device. A test then writes or mounts its assets,
// makes charas, requests loads and calls RunLoads to step them to the end, since the test itself
// drives the load states. Message boxes and debug lines land in the recorders.
class CharaTest : public ::testing::Test {
 protected:
  explicit CharaTest(gpu::Backend backend = gpu::Backend::Recorder) : backend_(backend) {}

  void SetUp() override {
    plat::SetMsgBoxSink(&boxes);
    plat::SetDebugSink(&debug);
    // With another backend a derived fixture must fill the device before it calls this SetUp,
    // because the manager is handed the raw pointer below.
    if (backend_ == gpu::Backend::Recorder) device.reset(new gpu::Device(gpu::Backend::Recorder));
    // The file manager gets the addresses of the mode and the index, so a test can still switch
    // modes or mount an archive after SetUp.
    files = std::make_unique<File_Manager>(&loadMode, &index);
    files->SetBaseFolder(folder.path());
    mgr = std::make_unique<DX9_CCharaMgr>();
    mgr->FileMgr = files.get();
    mgr->Device = device.get();
    mgr->SetFolders("ArcFiles\\STGData\\model\\", "ArcFiles\\STGData\\motion\\");
  }
  void TearDown() override {
    // The manager goes before the file manager it points to; the sinks are detached last, so
    // messages from either destructor are still recorded.
    mgr.reset();
    files.reset();
    plat::SetMsgBoxSink(nullptr);
    plat::SetDebugSink(nullptr);
  }

  void WriteModel(const std::string& name, const tools::ModelSpec& desc) {
    ASSERT_TRUE(folder.Write("ArcFiles/STGData/model/" + name, tools::WriteModel(desc)));
  }
  void WriteMotion(const std::string& name, const tools::MotionSpec& desc) {
    ASSERT_TRUE(folder.Write("ArcFiles/STGData/motion/" + name, tools::WriteMotion(desc)));
  }
  // A chara with named, not loaded models in its slots.
  int32_t MakeChara(const std::vector<std::string>& models) {
    int32_t slot = mgr->NewChara();
    DX9_CChara* c = mgr->GetChara(slot);
    c->SetModelNum(int32_t(models.size()));
    for (size_t i = 0; i < models.size(); ++i) c->SetModel(int32_t(i), new DX9_CModel(models[i]));
    return slot;
  }
  // Runs both load machines step by step until they are idle.
  void RunLoads() {
    // The deadline turns a stuck load into a failure of the assertions below instead of an endless
    // loop.
    for (const long long end = bwtest::NowMs() + bwtest::kHangMs;
         bwtest::NowMs() < end && (mgr->IsModelLoading() || mgr->IsMotionLoading());) {
      // Each step returns the state to go on from, so it has to be stored back before the next
      // round.
      mgr->LoadState = mgr->ExecLoadReq();
      mgr->MotionState = mgr->MotionLoadStep();
      if (mgr->LoadState == 3 || mgr->LoadState == 5 || mgr->MotionState == 3 || mgr->MotionState == 5)
        plat::SleepMs(1);
    }
    ASSERT_FALSE(mgr->IsModelLoading()) << "state " << mgr->LoadState;
    ASSERT_FALSE(mgr->IsMotionLoading());
  }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> out;
    for (const auto& e : boxes.Entries()) out.push_back(e.text);
    return out;
  }

  struct DebugLines : plat::DebugSink {
    void Write(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
  };

  gpu::Backend backend_;
  plat::RecordingMsgBoxSink boxes;
  DebugLines debug;
  Folder folder;
  // Loose files by default, which is what WriteModel and WriteMotion produce; a test that uses an
  // archive stores another mode.
  std::atomic<int32_t> loadMode{kLoadLooseOnly};
  File_ArcIndex index;
  // Declared before the two managers, so it is destroyed after them.
  std::unique_ptr<gpu::Device> device;
  std::unique_ptr<File_Manager> files;
  std::unique_ptr<DX9_CCharaMgr> mgr;
};

}  // namespace charatest
