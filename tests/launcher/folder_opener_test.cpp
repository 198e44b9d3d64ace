// The real process service opens a folder with the desktop's opener and
// collects every opener that has ended: clicking "open the save folder" a
// few times leaves no zombie behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/process.h"
#include "tests/framework/file_test_util.h"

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
  for (int i = 0; i < 500; ++i) {
    opened.clear();
    plat::ReadWholeFile(dir / "opened", opened);
    if (std::string(opened.begin(), opened.end()) == want) break;
    usleep(10000);
  }
  EXPECT_EQ(std::string(opened.begin(), opened.end()), want);
  bool none = false;
  for (int i = 0; i < 500 && !none; ++i) {
    plat::ReapFolderOpeners();
    // Asks without collecting anything itself.
    siginfo_t info{};
    none = waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
    if (!none) usleep(10000);
  }
  EXPECT_TRUE(none);
  EXPECT_EQ(plat::ReapFolderOpeners(), 0);
}

}  // namespace
