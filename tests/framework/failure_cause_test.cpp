// A failure says why: the loader keeps what was wrong with a file it could
// not read, and the error box that reports a failure shows the cause under
// its own text, once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "framework/archive.h"
#include "framework/error_box.h"
#include "framework/file_manager.h"
#include "graphics/chara_msg.h"
#include "platform/msgbox.h"
#include "tests/framework/file_test_util.h"
#include "tools/lib/archive_writer.h"

using filetest::Bytes;

namespace {

TEST(FailureCause, TheErrorBoxShowsItOnceUnderItsOwnText) {
  plat::RecordingMsgBoxSink box;
  plat::SetMsgBoxSink(&box);
  plat::SetFailureCause("audio: no such device");
  ErrorBox("初期化失敗!!");
  ErrorBox("初期化失敗!!");
  plat::SetFailureCause("x.fx: not found");
  CharaErrorBox("シェーダファイルの読込に失敗しました");
  plat::SetMsgBoxSink(nullptr);
  auto e = box.Entries();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].text, "初期化失敗!!\naudio: no such device");
  EXPECT_EQ(e[1].text, "初期化失敗!!");
  EXPECT_EQ(e[2].text, "シェーダファイルの読込に失敗しました\nx.fx: not found");
  EXPECT_EQ(plat::TakeFailureCause(), "");
}

TEST(FailureCause, TheLoaderSaysWhatWasWrongWithAFile) {
  filetest::TempDir dir;
  std::vector<uint8_t> data(1000, 'a');
  tools::ArcFile damaged{"damaged", data, 'R', false, +1};  // one byte short
  ASSERT_TRUE(dir.Write("ArcFiles/a.arc", tools::WriteArchive({damaged, {"good", Bytes("g")}, {"both", data, 'R', false, +1}})));
  ASSERT_TRUE(dir.Write("empty", ""));
  ASSERT_TRUE(dir.Write("both", "loose"));
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
  std::atomic<int32_t> mode{kLoadArchiveThenLoose};
  File_ArcIndex index;
  ASSERT_TRUE(index.MountDirectory("ArcFiles\\", dir.path()));
  File_Manager mgr(&mode, &index);
  mgr.SetBaseFolder(dir.path());
  const std::string arc = dir / "ArcFiles/a.arc";
  const struct {
    const char* name;
    std::string error;  // empty: read
  } cases[] = {
      {"missing", "not found (neither in an archive nor as a file)"},
      {"pipe", dir / "pipe: not a regular file"},
      {"empty", dir / "empty: empty"},
      {"damaged", "in " + arc + ": damaged run-length data"},
      {"good", ""},
      {"both", ""},  // the loose file stands in for the damaged entry
  };
  for (const auto& c : cases) {
    File_Request* r = mgr.RequestSync(0, c.name);
    EXPECT_EQ(r->error, c.error) << c.name;
    EXPECT_EQ(r->data != nullptr, c.error.empty()) << c.name;
    r->Delete();
  }
}

}  // namespace
