// The save folder and its files against what a user's machine may hold: no
// home or no documents folder, save files far larger than any the game
// writes, and temporaries left by a save that was killed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "game/save_data.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "tests/framework/file_test_util.h"
#include "tests/game/save_home.h"

using filetest::TempDir;
using filetest::U8;

namespace {

struct Lines final : plat::DebugSink {
  void Write(std::string_view line) override {
    std::lock_guard<std::mutex> lock(mu);
    lines.emplace_back(line);
  }
  std::vector<std::string> lines;
  std::mutex mu;
};

class SaveFolder : public SaveDataTest {
 protected:
  void SetUp() override {
    SaveDataTest::SetUp();
    plat::SetDebugSink(&debug_);
    char cwd[4096];
    oldCwd_ = getcwd(cwd, sizeof cwd) ? cwd : ".";
    ASSERT_EQ(chdir(cwdDir_.path().c_str()), 0);
  }
  void TearDown() override {
    (void)!chdir(oldCwd_.c_str());
    plat::SetDebugSink(nullptr);
    SaveDataTest::TearDown();
  }
  // What the game does with its files in one run.
  void ReadAndWriteBoth(bool* loaded, bool* saved) {
    SettingData d;
    InitSettingData(&d);
    ScoreData s;
    InitScoreData(&s);
    loaded[0] = LoadSettingData(&d);
    loaded[1] = LoadScoreData(&s);
    saved[0] = SaveSettingData(d);
    saved[1] = SaveScoreData(s);
  }
  static std::vector<plat::DirEntry> List(const std::string& dir) {
    std::vector<plat::DirEntry> list;
    plat::ListDirectory(dir, list);
    return list;
  }
  TempDir cwdDir_;  // the current folder while a test runs
  std::string oldCwd_;
  Lines debug_;
};

TEST_F(SaveFolder, WithoutAHomeNothingIsReadOrWrittenAndWhatIsWrongIsSaidOnce) {
  std::string path;
  ASSERT_TRUE(GetMyDocumentsPath(&path));  // a good lookup first: what follows is news
  const struct {
    const char* home;  // null: not set
    std::string line;  // how the line starts
  } cases[] = {
      {nullptr, "no documents folder (HOME is not set)"},
      {"", "no documents folder (HOME is empty)"},
      {"relative/home", "no documents folder (HOME is not an absolute path: relative/home)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.home ? std::string("HOME=") + c.home : std::string("no HOME"));
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    debug_.lines.clear();
    EXPECT_FALSE(GetMyDocumentsPath(&path));
    EXPECT_FALSE(GetSettingFilePath(&path));
    bool loaded[2], saved[2];
    ReadAndWriteBoth(loaded, saved);
    EXPECT_FALSE(loaded[0] || loaded[1] || saved[0] || saved[1]);
    // Never a folder below the current one.
    EXPECT_TRUE(List(cwdDir_.path()).empty());
    // Said when the folder first goes missing, not at every lookup.
    ASSERT_EQ(debug_.lines.size(), 1u);
    EXPECT_EQ(debug_.lines[0], c.line + ": settings and high scores are neither read nor saved");
  }
}

TEST_F(SaveFolder, AMissingDocumentsFolderIsMadeAtTheFirstSaveInARealHome) {
  ASSERT_EQ(rmdir((home_ / "Documents").c_str()), 0);
  const std::string game = U8(u8"ブラス・レン");
  const struct {
    const char* what;
    std::string userDirs;  // empty: no user-dirs file
    std::string docs;      // below the home
  } cases[] = {
      {"the default", "", "Documents"},
      {"a user-dirs entry", "XDG_DOCUMENTS_DIR=\"$HOME/Papers/Mine\"\n", "Papers/Mine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.userDirs.empty()) home_.Write(".config/user-dirs.dirs", c.userDirs);
    debug_.lines.clear();
    bool loaded[2], saved[2];
    ReadAndWriteBoth(loaded, saved);
    EXPECT_FALSE(loaded[0] || loaded[1]);
    EXPECT_TRUE(saved[0] && saved[1]);
    EXPECT_TRUE(debug_.lines.empty()) << debug_.lines[0];
    std::vector<plat::DirEntry> docs = List(home_ / c.docs);
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].name, game);
    std::vector<plat::DirEntry> files = List(home_ / (c.docs + "/" + game));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "score.dat");
    EXPECT_EQ(files[1].name, "setting.dat");
    // And read back by the next start.
    ReadAndWriteBoth(loaded, saved);
    EXPECT_TRUE(loaded[0] && loaded[1]);
  }
  // The readers alone make nothing.
  home_.Write(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Unread\"\n");
  SettingData d;
  ScoreData sd;
  EXPECT_FALSE(LoadSettingData(&d) || LoadScoreData(&sd));
  EXPECT_FALSE(plat::FileExists(home_ / "Unread"));
}

TEST_F(SaveFolder, AHomeThatIsNotThereGetsNoFoldersMade) {
  const std::string gone = home_ / "gone";
  setenv("HOME", gone.c_str(), 1);
  bool loaded[2], saved[2];
  ReadAndWriteBoth(loaded, saved);
  EXPECT_FALSE(saved[0] || saved[1]);
  EXPECT_FALSE(plat::FileExists(gone));
  // The line blames the home, not the documents folder below it.
  ASSERT_EQ(debug_.lines.size(), 1u);
  EXPECT_EQ(debug_.lines[0],
            "HOME names a folder that does not exist: " + gone + ": settings and high scores are neither read nor saved");

  // Made by the desktop afterwards: used from then on, and its absence is
  // news again should it go.
  ASSERT_TRUE(plat::CreateDirectories(gone + "/Documents"));
  ASSERT_TRUE(SaveSettingData(SettingData{}));
  EXPECT_TRUE(plat::FileExists(gone + "/Documents/" + U8(u8"ブラス・レン") + "/setting.dat"));
  ASSERT_EQ(system(("rm -rf '" + gone + "'").c_str()), 0);
  debug_.lines.clear();
  ReadAndWriteBoth(loaded, saved);
  EXPECT_EQ(debug_.lines.size(), 1u);
}

// What is wrong with a home that names no folder is said of HOME, as it is
// spelled there; a documents folder that is a file is said of itself.
TEST_F(SaveFolder, AHomeThatNamesNoFolderIsWhatTheLineBlames) {
  ASSERT_TRUE(home_.Write("a-file", "x"));
  ASSERT_TRUE(home_.Write("docs-file/Documents", "x"));
  const std::string tail = ": settings and high scores are neither read nor saved";
  const struct {
    std::string home;
    std::string line;
  } cases[] = {
      {home_ / "gone/", "HOME names a folder that does not exist: " + (home_ / "gone") + tail},
      {home_ / "gone/deeper", "HOME names a folder that does not exist: " + (home_ / "gone/deeper") + tail},
      {home_ / "a-file", "HOME names no folder: " + (home_ / "a-file") + tail},
      {home_ / "docs-file", (home_ / "docs-file/Documents") + ": no such folder" + tail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.home);
    setenv("HOME", c.home.c_str(), 1);
    debug_.lines.clear();
    std::string path;
    EXPECT_FALSE(GetMyDocumentsPath(&path));
    ASSERT_EQ(debug_.lines.size(), 1u);
    EXPECT_EQ(debug_.lines[0], c.line);
    EXPECT_FALSE(plat::FileExists(home_ / "gone"));
  }
}

TEST_F(SaveFolder, TheDocumentsFolderOfEachHome) {
  // An entry at the end of a file of the given size, after a long comment.
  auto padded = [](size_t size) {
    const std::string entry = "XDG_DOCUMENTS_DIR=\"/srv/big\"\n";
    return "#" + std::string(size - entry.size() - 2, 'x') + "\n" + entry;
  };
  const std::string atCap = padded(size_t{1} << 20), pastCap = padded((size_t{1} << 20) + 1);
  const struct {
    const char* home;
    const char* userDirs;  // null: none
    const char* docs;
  } cases[] = {
      {"/", nullptr, "/Documents"},
      {"/", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", "/Papers"},
      {"/home/ann///", nullptr, "/home/ann/Documents"},
      {"/home/ann/", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "/home/ann/Documents"},  // "not set"
      {"/home/ann", "XDG_DOCUMENTS_DIR=\"/srv/papers/\"\n", "/srv/papers"},
      {"/home/ann", atCap.c_str(), "/srv/big"},
      {"/home/ann", pastCap.c_str(), "/home/ann/Documents"},  // too large to be the file
  };
  const std::string config = home_ / "config";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.home) + " " + (c.userDirs ? std::string(c.userDirs).substr(0, 40) : ""));
    setenv("HOME", c.home, 1);
    unlink((config + "/user-dirs.dirs").c_str());
    if (c.userDirs) home_.Write("config/user-dirs.dirs", c.userDirs);
    EXPECT_EQ(plat::DocumentsFolder(), c.docs);
  }
}

TEST_F(SaveFolder, AUserDirsFileThatCannotBeReadIsSaidOnce) {
  // A folder in its place: refused at every lookup, said at the first.
  ASSERT_TRUE(plat::CreateDirectories(home_ / ".config/user-dirs.dirs"));
  bool loaded[2], saved[2];
  ReadAndWriteBoth(loaded, saved);
  ReadAndWriteBoth(loaded, saved);
  EXPECT_TRUE(saved[0] && saved[1]);  // into the default documents folder
  ASSERT_EQ(debug_.lines.size(), 1u);
  EXPECT_EQ(debug_.lines[0], home_ / ".config/user-dirs.dirs: not a regular file, not read");
}

TEST_F(SaveFolder, AnAbsoluteUserDirsEntryServesWithoutAHome) {
  home_.Write("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + (home_ / "Papers") + "\"\n"
                                       "XDG_MUSIC_DIR=\"$HOME/Music\"\n");
  ASSERT_TRUE(plat::MakeDirectory(home_ / "Papers"));
  unsetenv("HOME");
  setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
  ASSERT_TRUE(SaveSettingData(SettingData{}));
  EXPECT_TRUE(plat::FileExists(home_ / ("Papers/" + U8(u8"ブラス・レン") + "/setting.dat")));
  // "$HOME/..." cannot be followed without a home.
  home_.Write("config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  std::string path;
  EXPECT_FALSE(GetMyDocumentsPath(&path));
}

// Bytes after the record are let be up to a margin of 1 KiB; the score
// file's limit is its largest form (32 names of 65535 bytes), about 2 MB,
// and the margin. Each cap at its edge, one past it and far past it.
TEST_F(SaveFolder, SaveFilesPastTheirSizeCapsAreDamaged) {
  SettingData mine;
  InitSettingData(&mine);
  mine.difficulty = 2;
  std::vector<uint8_t> setting = EncodeSettingFile(mine);
  ASSERT_EQ(setting.size(), kSettingFileSize);
  ScoreData scores, largest;
  InitScoreData(&scores);
  scores.Name[0] = "ACE";
  InitScoreData(&largest);
  for (std::string& name : largest.Name) name.assign(65535, 'W');
  std::vector<uint8_t> score, largestScore;
  ASSERT_TRUE(EncodeScoreFile(scores, &score));
  ASSERT_TRUE(EncodeScoreFile(largest, &largestScore));
  const struct {
    size_t extra;
    bool largest;
    bool settingGood, scoreGood;
  } cases[] = {
      {0, false, true, true},     {100, false, true, true},  {4096, false, false, true},
      {3u << 20, false, false, false},
      {1024, true, true, true},   {1025, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.extra) + (c.largest ? " after the largest score file" : ""));
    std::vector<uint8_t> s = setting, t = c.largest ? largestScore : score;
    const ScoreData& want = c.largest ? largest : scores;
    s.resize(s.size() + c.extra, 0xEE);
    t.resize(t.size() + c.extra, 0xEE);
    Put("setting.dat", s);
    Put("score.dat", t);
    SettingData d;
    InitSettingData(&d);
    EXPECT_EQ(LoadSettingData(&d), c.settingGood);
    EXPECT_EQ(d.difficulty, c.settingGood ? 2 : 1);
    ScoreData e;
    InitScoreData(&e);
    EXPECT_EQ(LoadScoreData(&e), c.scoreGood);
    EXPECT_EQ(e.Name[0], c.scoreGood ? want.Name[0] : "");
    EXPECT_EQ(e.Name[31], c.scoreGood ? want.Name[31] : "");
  }
}

TEST_F(SaveFolder, AHugeSparseSaveFileIsNotReadIntoMemory) {
  ASSERT_TRUE(CreateSaveFolder());
  for (const char* name : {"setting.dat", "score.dat"}) {
    std::string path = Folder() + "/" + name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t(4) << 30), 0);  // 4 GiB of nothing
    ::close(fd);
  }
  std::vector<uint8_t> out{7};
  EXPECT_FALSE(plat::ReadWholeFile(Folder() + "/setting.dat", out, 1 << 20));
  EXPECT_EQ(out, std::vector<uint8_t>{7});
  debug_.lines.clear();
  SettingData d;
  EXPECT_FALSE(LoadSettingData(&d));
  ScoreData s;
  EXPECT_FALSE(LoadScoreData(&s));
  ASSERT_EQ(debug_.lines.size(), 2u);
  // Debug lines are the system's CP932 text, converted where they leave.
  EXPECT_EQ(debug_.lines[0], plat::Utf8ToCp932(Folder()) + "/setting.dat: larger than 1542 bytes, not read");
}

TEST_F(SaveFolder, TemporariesOfKilledSavesGoWhenTheFolderIsNextWritten) {
  ASSERT_TRUE(CreateSaveFolder());
  const std::string mine = std::to_string(getpid()), parent = std::to_string(getppid());
  const struct {
    std::string name;
    bool stays;
  } files[] = {
      {"setting.dat.tmp999999999_0", false},  // no such process
      {"score.dat.tmp999999998_12", false},
      {"setting.dat.tmp" + parent + "_3", true},  // its writer still runs
      {"setting.dat.tmp" + mine + "_7", true},    // ours
      {"notes.txt", true},
      {"setting.dat.tmp", true},
      {"setting.dat.tmpx_0", true},
      {"setting.dat.tmp1_2_3", true},
      {".tmp5_5", true},
  };
  for (const auto& f : files) ASSERT_TRUE(plat::WriteWholeFile(Folder() + "/" + f.name, "x", 1)) << f.name;
  // Leftovers of an earlier process that had this pid hold the names this
  // one would take next: the save takes a free one.
  for (int i = 0; i < 100; ++i)
    ASSERT_TRUE(plat::WriteWholeFile(Folder() + "/score.dat.tmp" + mine + "_" + std::to_string(i), "x", 1));
  SettingData d;
  InitSettingData(&d);
  ASSERT_TRUE(SaveSettingData(d));
  ScoreData s;
  InitScoreData(&s);
  ASSERT_TRUE(SaveScoreData(s));
  for (const auto& f : files) EXPECT_EQ(plat::FileExists(Folder() + "/" + f.name), f.stays) << f.name;
  EXPECT_EQ(Get("setting.dat"), EncodeSettingFile(d));
}

}  // namespace
