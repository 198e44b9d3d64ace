// Something that is not a regular file where an input file should be (a
// named pipe, a folder, a device): every reader refuses it at once, with a
// diagnostic, instead of waiting on it. And the file manager's diagnostics
// reach the terminal as UTF-8.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "framework/archive.h"
#include "framework/file_manager.h"
#include "game/save_data.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "tests/framework/file_test_util.h"
#include "tests/support/proc.h"
#include "tools/lib/archive_writer.h"

using filetest::Bytes;
using filetest::TempDir;

namespace {

// Lines may arrive from the thread that ReturnsAtOnce starts while the test reads them, so both
// methods take the lock, and Text returns a copy.
struct Lines final : plat::DebugSink {
  void Write(std::string_view line) override {
    std::lock_guard<std::mutex> lock(mu);
    text.append(line).append("\n");
  }
  std::string Text() {
    std::lock_guard<std::mutex> lock(mu);
    return text;
  }
  std::mutex mu;
  std::string text;
};

// Runs fn and says whether it came back by itself: a reader stuck on the
// pipe waits for a writer for ever, so one that has not come back when only
// a hang lasts so long is let go by a writer that opens and closes it.
bool ReturnsAtOnce(const std::string& fifo, const std::function<void()>& fn) {
  std::atomic<bool> done{false};
  std::thread t([&] {
    fn();
    done.store(true);
  });
  // Looks every 10 ms, so a prompt fn costs little time and only a stuck one uses up the whole of
  // kHangMs.
  for (long long end = bwtest::NowMs() + bwtest::kHangMs; bwtest::NowMs() < end && !done.load();) usleep(10000);
  // Taken before any writer opens the pipe, so a reader that had to be released still counts as
  // hung.
  bool prompt = done.load();
  while (!done.load()) {
    // With O_NONBLOCK this open fails at once when nobody is reading the pipe, so the helper
    // cannot get stuck itself. When a reader is waiting, the open releases it and the close gives
    // it end of file. The loop repeats because fn may open the pipe again, and it ends only when
    // fn returns, so fifo must be the pipe that fn could block on.
    int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (w >= 0) ::close(w);
    usleep(10000);
  }
  // fn and done are captured by reference, so the thread has to end before this function returns.
  t.join();
  return prompt;
}

class HostileFiles : public ::testing::Test {
 protected:
  void SetUp() override { plat::SetDebugSink(&lines_); }
  void TearDown() override { plat::SetDebugSink(nullptr); }
  std::string Fifo(const std::string& rel) {
    std::string p = dir_ / rel;
    // Creates the parent folders first, since mkfifo makes only the last part of the path.
    plat::CreateDirectories(p.substr(0, p.rfind('/')));
    EXPECT_EQ(mkfifo(p.c_str(), 0644), 0) << p;
    return p;
  }
  TempDir dir_;
  Lines lines_;
};

TEST_F(HostileFiles, APipeOrAFolderIsRefusedAtOnceWithADiagnostic) {
  std::string fifo = Fifo("pipe");
  ASSERT_TRUE(plat::MakeDirectory(dir_ / "folder"));
  for (std::string path : {fifo, dir_ / "folder", std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    // The buffer and the flag start with values a refused read must respectively keep and change,
    // so a call that did nothing would not pass.
    std::vector<uint8_t> out{1, 2, 3};
    bool read = true;
    EXPECT_TRUE(ReturnsAtOnce(fifo, [&] { read = plat::ReadWholeFile(path, out); }));
    EXPECT_FALSE(read);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));

    // A new capture for each path keeps earlier messages out of the search. The open runs on the
    // helper's thread, so the capture has to see output from a thread other than its own.
    File_DiagCapture diag;
    File_Handle h;
    EXPECT_TRUE(ReturnsAtOnce(fifo, [&] { h.OpenRead(path); }));
    EXPECT_FALSE(h.IsOpen());
    EXPECT_NE(diag.Text().find("Error Not Open " + path + " (not a regular file)\n"), std::string::npos)
        << diag.Text();
  }
  EXPECT_NE(lines_.Text().find(fifo + ": not a regular file, not read\n"), std::string::npos) << lines_.Text();
  // A missing file is no news: nothing said.
  std::vector<uint8_t> out;
  EXPECT_FALSE(plat::ReadWholeFile(dir_ / "missing", out));
  EXPECT_EQ(lines_.Text().find("missing"), std::string::npos);
}

TEST_F(HostileFiles, APipeAmongTheArchivesIsSkippedAndTheOthersMount) {
  std::string fifo = Fifo("ArcFiles/a.arc");
  dir_.Write("ArcFiles/b.arc", tools::WriteArchive({{"inside", Bytes("from-b")}}));
  EXPECT_TRUE(ReturnsAtOnce(fifo, [&] { EXPECT_EQ(File_ArcIndex::ProbeArchive(fifo), -1); }));
  File_ArcIndex index;
  // One bad entry must not fail the whole mount: the result is still true and the entry of b.arc
  // can be found.
  bool mounted = false;
  EXPECT_TRUE(ReturnsAtOnce(fifo, [&] { mounted = index.MountDirectory("ArcFiles\\", dir_.path()); }));
  EXPECT_TRUE(mounted);
  EXPECT_NE(index.Find("inside"), nullptr);
}

TEST_F(HostileFiles, APipeAsALooseAssetLoadsNothing) {
  std::string fifo = Fifo("ArcFiles/STGData/texture/font.psd");
  std::atomic<int32_t> mode{kLoadArchiveThenLoose};
  // Nothing is mounted in this index, so the request finds no archive entry and goes on to the
  // loose path, where the pipe is.
  File_ArcIndex index;
  File_Manager mgr(&mode, &index);
  mgr.SetBaseFolder(dir_.path());
  File_Request* req = nullptr;
  EXPECT_TRUE(ReturnsAtOnce(fifo, [&] { req = mgr.RequestSync(0, "ArcFiles\\STGData\\texture\\font.psd"); }));
  ASSERT_NE(req, nullptr);
  EXPECT_EQ(req->data, nullptr);
  req->Delete();
}

TEST_F(HostileFiles, APipeAsTheUserDirsFileLeavesTheDefaultDocumentsFolder) {
  std::string fifo = Fifo("config/user-dirs.dirs");
  const char* oldHome = std::getenv("HOME");
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  // The values are copied because setenv may invalidate what getenv returned. Afterwards the old
  // pointers serve only to tell an unset variable from an empty one, so that each is put back as
  // it was.
  std::string keepHome = oldHome ? oldHome : "", keepConfig = oldConfig ? oldConfig : "";
  setenv("HOME", dir_.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
  std::string docs;
  EXPECT_TRUE(ReturnsAtOnce(fifo, [&] { docs = plat::DocumentsFolder(); }));
  // With the pipe refused there is no configured folder to use, so the answer is Documents under
  // HOME.
  EXPECT_EQ(docs, dir_ / "Documents");
  oldHome ? setenv("HOME", keepHome.c_str(), 1) : unsetenv("HOME");
  oldConfig ? setenv("XDG_CONFIG_HOME", keepConfig.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}

TEST_F(HostileFiles, PipesAsTheSaveFilesReadAsMissing) {
  std::string folder = dir_ / ("Documents/" + filetest::U8(u8"ブラス・レン"));
  // Fifo adds dir_ itself, so the prefix and its slash are cut off: /tmp/abc/Documents/... becomes
  // Documents/...
  std::string setting = Fifo(folder.substr(dir_.path().size() + 1) + "/setting.dat");
  std::string score = Fifo(folder.substr(dir_.path().size() + 1) + "/score.dat");
  const char* oldHome = std::getenv("HOME");
  std::string keepHome = oldHome ? oldHome : "";
  setenv("HOME", dir_.path().c_str(), 1);
  SettingData d;
  InitSettingData(&d);
  ScoreData s;
  InitScoreData(&s);
  bool loaded = true;
  // Each load is paired with the pipe it would block on, because the helper can release a reader
  // only through the pipe it is given.
  EXPECT_TRUE(ReturnsAtOnce(setting, [&] { loaded = LoadSettingData(&d); }));
  EXPECT_FALSE(loaded);
  EXPECT_TRUE(ReturnsAtOnce(score, [&] { loaded = LoadScoreData(&s); }));
  EXPECT_FALSE(loaded);
  EXPECT_EQ(d.difficulty, 1);
  oldHome ? setenv("HOME", keepHome.c_str(), 1) : unsetenv("HOME");
}

// The standard output as a test sees it: redirected into a file for a while.
class StdoutCapture {
 public:
  StdoutCapture() : path_(dir_ / "stdout") {
    // Text still buffered belongs to the old output. Without this flush it would land in the
    // capture file.
    std::fflush(stdout);
    // Keeps the real output open under another number, since dup2 below replaces descriptor 1.
    saved_ = dup(1);
    int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    ::close(fd);
  }
  ~StdoutCapture() { Stop(); }
  // Puts the output back and returns what was written. It may be called more than once: saved_
  // becomes -1 after the first time, so the destructor restores the output only if a test left
  // early.
  std::string Stop() {
    if (saved_ >= 0) {
      // Pushes the captured text into the file while descriptor 1 still points there.
      std::fflush(stdout);
      dup2(saved_, 1);
      ::close(saved_);
      saved_ = -1;
    }
    std::vector<uint8_t> bytes;
    plat::ReadWholeFile(path_, bytes);
    return std::string(bytes.begin(), bytes.end());
  }

 private:
  TempDir dir_;
  std::string path_;
  int saved_ = -1;
};

TEST(FileDiagnostics, ReachTheTerminalAsUtf8) {
  TempDir dir;
  // A folder name CP932 can spell, an archive that mounts, and the lines of
  // a file too short, a negative count and an archive that cannot be opened.
  std::string folder = filetest::U8(u8"ゲーム");
  dir.Write(folder + "/ArcFiles/a.arc", tools::WriteArchive({{"x", Bytes("1")}}));
  // Three archives, three outcomes: a.arc mounts, this empty one is too short, and c.arc announces
  // -1 entries. gone.arc is never created.
  dir.Write(folder + "/ArcFiles/b.arc", std::vector<uint8_t>{});
  tools::ArcOptions negative;
  negative.fault = tools::ArcFault::NegativeCount;
  dir.Write(folder + "/ArcFiles/c.arc", tools::WriteArchive({{"y", Bytes("2")}}, negative));
  File_ArcIndex index;
  StdoutCapture out;
  File_SetDiagToStdout(true);
  // The mount succeeds as a whole because a.arc is good. The other two only leave their lines in
  // the output.
  ASSERT_TRUE(index.MountDirectory("ArcFiles\\", dir / folder));
  EXPECT_FALSE(index.MountArchive(dir / (folder + "/ArcFiles/gone.arc")));
  File_Handle h;
  h.OpenRead(dir / (folder + "/none"));
  // Stopped before the checks, so that their failure messages go to the real output and not into
  // the capture file.
  std::string text = out.Stop();
  const std::string arcs = dir / (folder + "/ArcFiles/");
  EXPECT_NE(text.find("// " + arcs + "a.arc\n"), std::string::npos) << text;
  EXPECT_NE(text.find(filetest::U8(u8"表位置[")), std::string::npos) << text;
  EXPECT_NE(text.find(filetest::U8(u8"ファイル数[1]")), std::string::npos) << text;
  EXPECT_NE(text.find("archive refused (too short): " + arcs + "b.arc\n"), std::string::npos) << text;
  // The text searched for runs across a line break, which ties the count of -1 to the refusal that
  // names c.arc.
  EXPECT_NE(text.find(filetest::U8(u8"ファイル数[-1]\narchive has no entries (negative entry count): ") + arcs +
                      "c.arc\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("archive refused (cannot be opened): " + arcs + "gone.arc\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Error Not Open " + dir / (folder + "/none") + "\n"), std::string::npos) << text;
}

}  // namespace
