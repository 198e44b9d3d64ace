// The real process service opens a folder with the desktop's opener and
// collects every opener that has ended: clicking "open the save folder" a
// few times leaves no zombie behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "launcher/wnd_dialog_setting.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/text.h"
#include "tests/framework/file_test_util.h"
#include "tests/support/proc.h"

namespace {

TEST(FolderOpener, EndedOpenersAreCollected) {
  filetest::TempDir dir;
  // An opener that notes its argument and ends at once.
  ASSERT_TRUE(dir.Write("bin/xdg-open", "#!/bin/sh\necho \"$1\" >> \"" + (dir / "opened") + "\"\n"));
  ASSERT_EQ(chmod((dir / "bin/xdg-open").c_str(), 0755), 0);
  const char* oldPath = std::getenv("PATH");
  std::string keep = oldPath ? oldPath : "";
  setenv("PATH", ((dir / "bin") + ":" + keep).c_str(), 1);

  plat::SetProcessService(nullptr);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(plat::OpenFolderInShell(dir / "folder"));
  setenv("PATH", keep.c_str(), 1);
  // Once all three have ended, collecting leaves this process no child at
  // all (a zombie is still a child until it is collected).
  std::string line = dir / "folder", want = line + "\n" + line + "\n" + line + "\n";
  std::vector<uint8_t> opened;
  for (const long long end = bwtest::NowMs() + bwtest::kHangMs; bwtest::NowMs() < end;) {
    opened.clear();
    plat::ReadWholeFile(dir / "opened", opened);
    if (std::string(opened.begin(), opened.end()) == want) break;
    usleep(10000);
  }
  EXPECT_EQ(std::string(opened.begin(), opened.end()), want);
  bool none = false;
  for (const long long end = bwtest::NowMs() + bwtest::kHangMs; bwtest::NowMs() < end && !none;) {
    plat::ReapFolderOpeners();
    // Asks without collecting anything itself.
    siginfo_t info{};
    none = waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
    if (!none) usleep(10000);
  }
  EXPECT_TRUE(none);
  EXPECT_EQ(plat::ReapFolderOpeners(), 0);
}

// An opener that finds no file manager: its three standard streams are
// /dev/null, so what it prints does not reach ours and it reads nothing of
// our input, and its failure comes back with the folder when it is
// collected. No opener at all fails at once.
TEST(FolderOpener, AFailedOpenerIsReportedWithItsFolderAndItsOutputIsDropped) {
  filetest::TempDir dir;
  ASSERT_TRUE(dir.Write("bin/xdg-open",
                        "#!/bin/sh\nfds=$(cd /proc/$$/fd && PATH=/usr/bin:/bin readlink 0 1 2)\n"
                        "echo \"$fds\" > \"" + (dir / "streams") + "\"\n"
                        "for i in 1 2 3 4 5 6 7 8 9 10; do echo \"xdg-open: out $i\"; "
                        "echo \"xdg-open: err $i\" >&2; done\necho \"$1\" > \"" + (dir / "opened") +
                            "\"\nexit 3\n"));
  ASSERT_EQ(chmod((dir / "bin/xdg-open").c_str(), 0755), 0);
  ASSERT_TRUE(plat::MakeDirectory(dir / "empty"));
  const char* oldPath = std::getenv("PATH");
  std::string keep = oldPath ? oldPath : "";
  plat::SetProcessService(nullptr);
  plat::ReapFolderOpeners();  // nothing left over

  // Our stdin is a pipe and our stdout and stderr go to a file while the
  // opener runs, whatever they are around the test.
  fflush(stdout);
  fflush(stderr);
  int savedIn = dup(0), savedOut = dup(1), savedErr = dup(2);
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  int out = open((dir / "our-streams").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(out, 0);
  dup2(in[0], 0);
  dup2(out, 1);
  dup2(out, 2);
  setenv("PATH", (dir / "bin").c_str(), 1);
  const bool started = plat::OpenFolderInShell(dir / "folder");
  setenv("PATH", (dir / "empty").c_str(), 1);
  const bool startedWithout = plat::OpenFolderInShell(dir / "folder");
  setenv("PATH", keep.c_str(), 1);
  std::vector<std::string> failed;
  for (const long long end = bwtest::NowMs() + bwtest::kHangMs; bwtest::NowMs() < end && failed.empty();) {
    plat::ReapFolderOpeners(&failed);
    if (failed.empty()) usleep(10000);
  }
  dup2(savedIn, 0);
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  close(savedIn);
  close(savedOut);
  close(savedErr);
  close(out);
  close(in[0]);
  close(in[1]);

  EXPECT_TRUE(started);
  EXPECT_FALSE(startedWithout);
  EXPECT_EQ(failed, std::vector<std::string>{dir / "folder"});
  std::vector<uint8_t> bytes;
  plat::ReadWholeFile(dir / "opened", bytes);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), (dir / "folder") + "\n");  // it did run
  bytes.clear();
  plat::ReadWholeFile(dir / "streams", bytes);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "/dev/null\n/dev/null\n/dev/null\n");
  bytes.clear();
  plat::ReadWholeFile(dir / "our-streams", bytes);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "");
  failed.clear();
  plat::ReapFolderOpeners(&failed);
  EXPECT_TRUE(failed.empty());  // said once
}

// Only an opener that ends with status 0 took the folder: one killed by a
// signal (it crashed, or was ended) did not, and the box says so as for a
// failure.
TEST(FolderOpener, AnOpenerKilledByASignalIsAFailure) {
  filetest::TempDir dir;
  const struct {
    const char* what;
    const char* ending;
    bool box;
  } cases[] = {{"ends well", "exit 0", false},
               {"killed", "kill -KILL $$", true},
               {"terminated", "kill -TERM $$", true},
               {"fails", "exit 1", true}};
  const char* oldPath = std::getenv("PATH");
  const std::string keep = oldPath ? oldPath : "";
  plat::RecordingMsgBoxSink boxes;
  plat::SetMsgBoxSink(&boxes);
  plat::SetProcessService(nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.Clear();
    ASSERT_TRUE(dir.Write("bin/xdg-open", std::string("#!/bin/sh\n") + c.ending + "\n"));
    ASSERT_EQ(chmod((dir / "bin/xdg-open").c_str(), 0755), 0);
    setenv("PATH", ((dir / "bin") + ":" + keep).c_str(), 1);
    const bool started = plat::OpenFolderInShell(dir / "folder");
    setenv("PATH", keep.c_str(), 1);
    ASSERT_TRUE(started);
    // Collected as the dialog's loop does, until no child is left.
    bool none = false;
    for (const long long end = bwtest::NowMs() + bwtest::kHangMs; bwtest::NowMs() < end && !none;) {
      ReapSaveFolderOpeners();
      siginfo_t info{};
      none = waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
      if (!none) usleep(10000);
    }
    ASSERT_TRUE(none);
    const auto said = boxes.Entries();
    ASSERT_EQ(said.size(), c.box ? 1u : 0u);
    if (c.box) EXPECT_EQ(said[0].text, "セーブフォルダを開けませんでした\n" + plat::Utf8ToCp932(dir / "folder"));
  }
  plat::SetMsgBoxSink(nullptr);
}

}  // namespace
