#include "game/save_data.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "framework/bounded_reader.h"
#include "platform/files.h"
#include "tests/framework/file_test_util.h"
#include "tests/game/save_home.h"
#include "tools/lib/save_writer.h"

using filetest::TempDir;
using filetest::U8;

namespace {

void PutWord(std::vector<uint8_t>& v, size_t at, uint32_t w) {
  for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(w >> (8 * i));
}
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

std::vector<uint8_t> DefaultSettingGolden() {
  std::vector<uint8_t> v(518, 0);
  const uint8_t head[] = {4, 0, 'B', 'W', 'I', '5'};
  std::memcpy(v.data(), head, 6);
  PutWord(v, 6 + 4, 1);   // aspect adjust
  PutWord(v, 6 + 16, 1);  // normal difficulty
  for (int i = 0; i < 6; ++i) PutWord(v, 6 + 40 + 4 * i, 1u << i);
  PutWord(v, 6 + 256, 0x3F6B851Fu);  // 0.92f
  PutWord(v, 6 + 260, 0x3F800000u);
  PutWord(v, 6 + 264, 0x3F800000u);
  return v;
}

}  // namespace

TEST_F(SaveDataTest, DefaultSettingsFileHasItsGoldenBytesAndReadsBack) {
  SettingData d;
  InitSettingData(&d);
  EXPECT_EQ(Bits(d.masterVolume), 0x3F6B851Fu);
  // Missing parents of the save folder are created.
  ASSERT_TRUE(SaveSettingData(d));
  EXPECT_EQ(Get("setting.dat"), DefaultSettingGolden());
  EXPECT_EQ(tools::WriteSettingFileBytes(d), DefaultSettingGolden());
  SettingData back;
  std::memset(&back, 0x55, sizeof back);
  ASSERT_TRUE(LoadSettingData(&back));
  EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0);
}

TEST_F(SaveDataTest, SettingsOfDistinctValuesHaveTheirGoldenBytesAndReadBack) {
  const SettingData d = DistinctSettings();
  ASSERT_TRUE(SaveSettingData(d));
  EXPECT_EQ(Get("setting.dat"), DistinctSettingsFile());
  EXPECT_EQ(tools::WriteSettingFileBytes(d), DistinctSettingsFile());
  SettingData back;
  std::memset(&back, 0x55, sizeof back);
  ASSERT_TRUE(LoadSettingData(&back));
  EXPECT_EQ(back.fullScreen, 1);
  EXPECT_EQ(back.aspectAdjust, 0);
  EXPECT_EQ(back.simpleBackground, 7);
  EXPECT_EQ(back.screenSizeIndex, 3);
  EXPECT_EQ(back.difficulty, 2);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(back.padButton[i], 16 << i) << i;
  EXPECT_EQ(back.masterVolume, 0.25f);
  EXPECT_EQ(back.seVolume, 0.5f);
  EXPECT_EQ(back.bgmVolume, 0.75f);
  EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0);
}

TEST_F(SaveDataTest, DamagedSettingsFilesAreRefusedAndLeaveTheRecord) {
  SettingData d;
  InitSettingData(&d);
  d.fullScreen = 1;
  std::vector<uint8_t> good = tools::WriteSettingFileBytes(d);
  std::vector<std::vector<uint8_t>> bad = {{}, {good.begin(), good.begin() + 517}};
  for (size_t i = 0; i < 6; ++i) {
    bad.push_back(good);
    bad.back()[i] ^= 0x01;  // 4 -> 5 must not shift the record by a byte
  }
  for (size_t k = 0; k < bad.size(); ++k) {
    Put("setting.dat", bad[k]);
    SettingData out;
    std::memset(&out, 0x55, sizeof out);
    EXPECT_FALSE(LoadSettingData(&out)) << k;
    EXPECT_EQ(out.fullScreen, 0x55555555) << k;
  }
  // One byte more than needed is still a whole record.
  good.push_back(0);
  Put("setting.dat", good);
  SettingData out;
  ASSERT_TRUE(LoadSettingData(&out));
  EXPECT_EQ(out.fullScreen, 1);
}

TEST_F(SaveDataTest, OutOfRangeDifficultyAndNaNVolumesReadAsDefaults) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int32_t difficulty, wantDifficulty;
    float master, wantMaster, se, wantSe;
  } cases[] = {
      {0, 0, 0.5f, 0.5f, 0.25f, 0.25f},
      {2, 2, 3.0f, 3.0f, -1.0f, -1.0f},  // range is the sound manager's to clamp
      {3, 1, nan, 0.92f, nan, 1.0f},
      {-1, 1, 0.0f, 0.0f, nan, 1.0f},
  };
  for (const Case& c : cases) {
    SettingData d;
    InitSettingData(&d);
    d.difficulty = c.difficulty;
    d.masterVolume = c.master;
    d.seVolume = c.se;
    d.bgmVolume = nan;
    std::vector<uint8_t> bytes = tools::WriteSettingFileBytes(d);
    SettingData out;
    ASSERT_TRUE(DecodeSettingFile(bytes.data(), bytes.size(), &out));
    EXPECT_EQ(out.difficulty, c.wantDifficulty);
    EXPECT_EQ(out.masterVolume, c.wantMaster);
    EXPECT_EQ(out.seVolume, c.wantSe);
    EXPECT_EQ(out.bgmVolume, 1.0f);
  }
}

TEST_F(SaveDataTest, DefaultScoreFileHasItsGoldenBytesAndReadsBack) {
  ScoreData d;
  InitScoreData(&d);
  ASSERT_TRUE(SaveScoreData(d));
  std::vector<uint8_t> want = {4, 0, 'B', 'W', 'I', '5', 32, 0, 0, 0};
  want.resize(want.size() + 64, 0);  // 32 empty names
  for (int list = 0; list < 4; ++list) {
    want.insert(want.end(), {32, 0, 0, 0});
    for (int i = 0; i < 32; ++i) {
      uint32_t v = 0;
      if (i < 10 && list == 0) v = 1000000 - 100000 * i;
      if (i < 10 && list == 2) v = 1;
      for (int b = 0; b < 4; ++b) want.push_back(uint8_t(v >> (8 * b)));
    }
  }
  EXPECT_EQ(Get("score.dat"), want);
  EXPECT_EQ(want.size(), 602u);
  ScoreData back;
  back.Score[0] = -5;
  ASSERT_TRUE(LoadScoreData(&back));
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(back.Name[i], "");
    EXPECT_EQ(back.Score[i], d.Score[i]);
    EXPECT_EQ(back.Stage[i], 0);
    EXPECT_EQ(back.Extra[i], d.Extra[i]);
  }
}

TEST_F(SaveDataTest, NamesRoundTripEveryByteTheNameEntryCanMake) {
  ScoreData d;
  InitScoreData(&d);
  d.Name[0] = "\xB1\xB2\xB3\xB4\xB5\xDF  ";  // half-width katakana, trailing spaces
  d.Name[1] = "ABC  xyz";
  std::string all;
  for (int c = 32; c <= 126; ++c) all += char(c);
  for (int c = 161; c <= 223; ++c) all += char(c);
  d.Name[2] = all;
  d.Name[3] = std::string("a\0b", 3);  // raw bytes, not cut at a zero
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(EncodeScoreFile(d, &bytes));
  // No name byte is stored as zero (the names start after magic and count).
  BoundedReader r(bytes);
  r.Skip(10);
  for (int i = 0; i < 3; ++i) {
    std::string stored;
    ASSERT_TRUE(r.ReadString16(stored));
    EXPECT_EQ(stored.find('\0'), std::string::npos) << i;
  }
  ScoreData back;
  ASSERT_TRUE(DecodeScoreFile(bytes.data(), bytes.size(), &back));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(back.Name[i], d.Name[i]) << i;
  EXPECT_EQ(tools::WriteScoreFileBytes(d), bytes);
  // Ten names of eight characters: 682 bytes.
  for (int i = 0; i < 10; ++i) d.Name[i] = "NAME    ";
  ASSERT_TRUE(EncodeScoreFile(d, &bytes));
  EXPECT_EQ(bytes.size(), 682u);
  d.Name[5] = std::string(65536, 'x');
  EXPECT_FALSE(EncodeScoreFile(d, &bytes));
  EXPECT_FALSE(SaveScoreData(d));
  std::string why;
  EXPECT_FALSE(SaveScoreData(d, &why));
  EXPECT_EQ(why, "a name is too long to store");
  EXPECT_TRUE(Get("score.dat").empty());
}

// A name stored with a zero byte (the scramble of 0x95) ends at the zero;
// the bytes after it are passed over and the next name follows them.
TEST_F(SaveDataTest, AStoredZeroEndsItsName) {
  const struct {
    const char* name;
    const char* read;
  } cases[] = {
      {"AB\x95" "CD", "AB"},
      {"\x95" "CD", ""},
      {"AB\x95", "AB"},
      {"A\x95\x95" "B", "A"},
  };
  for (const auto& c : cases) {
    ScoreData d;
    InitScoreData(&d);
    d.Name[0] = c.name;
    d.Name[1] = "EF";
    const std::vector<uint8_t> bytes = tools::WriteScoreFileBytes(d);
    ASSERT_EQ(bytes[12 + std::string(c.name).find('\x95')], 0) << c.name;  // after magic, count, length
    ScoreData back;
    ASSERT_TRUE(DecodeScoreFile(bytes.data(), bytes.size(), &back)) << c.name;
    EXPECT_EQ(back.Name[0], c.read);
    EXPECT_EQ(back.Name[1], "EF");
    EXPECT_EQ(back.Score[0], 1000000);
  }
}

TEST_F(SaveDataTest, DamagedScoreFilesAreRefusedAndLeaveTheRecord) {
  ScoreData d;
  InitScoreData(&d);
  d.Name[0] = "NAME    ";
  const size_t goodSize = tools::WriteScoreFileBytes(d).size();
  std::vector<tools::SaveFileOptions> cases;
  for (int list = 0; list < 5; ++list)
    for (uint32_t count : {33u, 1000u}) {
      tools::SaveFileOptions o;
      o.listCount[list] = count;
      cases.push_back(o);
    }
  for (const char* magic : {"BWI4", "bWI5", "BWI55", "BWI"}) {
    tools::SaveFileOptions o;
    o.magic = magic;
    cases.push_back(o);
  }
  for (size_t n : {size_t(0), size_t(5), size_t(7), goodSize - 1}) {
    tools::SaveFileOptions o;
    o.truncateTo = n;
    cases.push_back(o);
  }
  for (size_t k = 0; k < cases.size(); ++k) {
    std::vector<uint8_t> bytes = tools::WriteScoreFileBytes(d, cases[k]);
    Put("score.dat", bytes);
    ScoreData out;
    InitScoreData(&out);
    out.Name[0] = "keep";
    EXPECT_FALSE(LoadScoreData(&out)) << k;
    EXPECT_EQ(out.Name[0], "keep") << k;
    EXPECT_EQ(out.Score[1], 900000) << k;
  }
}

// A list of fewer than 32 entries fills that many; the entries after it
// keep what the record held (the game reads into an empty record).
TEST_F(SaveDataTest, ShortScoreListsFillTheirFirstEntries) {
  ScoreData d;
  InitScoreData(&d);
  for (int i = 0; i < kScoreListSize; ++i) {
    d.Name[i] = "N" + std::to_string(i);
    d.Score[i] = 1000 + i;
    d.Stage[i] = 2000 + i;
    d.Extra[i] = 3000 + i;
    d.Spare[i] = 4000 + i;
  }
  struct Case {
    uint32_t counts[5];
  } cases[] = {
      {{0, 0, 0, 0, 0}},       {{1, 1, 1, 1, 1}},     {{10, 10, 10, 10, 10}},
      {{31, 31, 31, 31, 31}},  {{5, 32, 0, 31, 7}},   {{32, 3, 32, 32, 32}},
  };
  for (const Case& c : cases) {
    tools::SaveFileOptions o;
    for (int l = 0; l < 5; ++l) o.listCount[l] = c.counts[l];
    Put("score.dat", tools::WriteScoreFileBytes(d, o));
    ScoreData out;
    for (int i = 0; i < kScoreListSize; ++i) out.Name[i] = "keep";
    ASSERT_TRUE(LoadScoreData(&out)) << c.counts[0] << " " << c.counts[1];
    for (int i = 0; i < kScoreListSize; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(out.Name[i], uint32_t(i) < c.counts[0] ? d.Name[i] : "keep");
      EXPECT_EQ(out.Score[i], uint32_t(i) < c.counts[1] ? d.Score[i] : 0);
      EXPECT_EQ(out.Stage[i], uint32_t(i) < c.counts[2] ? d.Stage[i] : 0);
      EXPECT_EQ(out.Extra[i], uint32_t(i) < c.counts[3] ? d.Extra[i] : 0);
      EXPECT_EQ(out.Spare[i], uint32_t(i) < c.counts[4] ? d.Spare[i] : 0);
    }
  }
  // A short list still has to hold the entries it counts.
  tools::SaveFileOptions o;
  o.listCount[4] = 4;
  std::vector<uint8_t> bytes = tools::WriteScoreFileBytes(d, o);
  bytes.resize(bytes.size() - 1);
  Put("score.dat", bytes);
  ScoreData out;
  EXPECT_FALSE(LoadScoreData(&out));
}

TEST_F(SaveDataTest, SaveFolderFollowsUserDirsAndAFailedSaveKeepsTheOldFile) {
  std::string folder;
  ASSERT_TRUE(GetSaveFolderPath(&folder));
  EXPECT_EQ(folder, Folder());
  home_.Write(".config/user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
  ASSERT_TRUE(plat::MakeDirectory(home_ / "Docs"));
  std::string setting;
  ASSERT_TRUE(GetSettingFilePath(&setting));
  EXPECT_EQ(setting, home_ / ("Docs/" + U8(u8"ブラス・レン") + "/setting.dat"));

  SettingData d;
  InitSettingData(&d);
  ASSERT_TRUE(SaveSettingData(d));
  std::vector<uint8_t> old;
  ASSERT_TRUE(plat::ReadWholeFile(setting, old));
  // A file-size limit below the record makes the write fail, even as root.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  d.difficulty = 2;
  bool saved1 = SaveSettingData(d);
  ScoreData s;
  InitScoreData(&s);
  bool saved2 = SaveScoreData(s);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved1);
  EXPECT_FALSE(saved2);
  std::vector<uint8_t> now;
  ASSERT_TRUE(plat::ReadWholeFile(setting, now));
  EXPECT_EQ(now, old);
  std::vector<plat::DirEntry> list;
  ASSERT_TRUE(plat::ListDirectory(home_ / ("Docs/" + U8(u8"ブラス・レン")), list));
  ASSERT_EQ(list.size(), 1u);  // no temporary left behind, no score file
  EXPECT_EQ(list[0].name, "setting.dat");
}

// A save that fails says why, in the system's words, and leaves what was
// there whole: a file where the save folder must be, and a file-size limit
// that cuts the write short (both fail even as root).
TEST_F(SaveDataTest, AFailedSaveSaysWhyAndKeepsWhatWasThere) {
  SettingData settings = DistinctSettings();
  ScoreData scores;
  InitScoreData(&scores);
  const std::vector<uint8_t> oldSetting = EncodeSettingFile(settings);
  const struct {
    const char* what;
    bool folderIsAFile;
    const char* why;
  } cases[] = {{"a file in the folder's place", true, "Not a directory"},
               {"the write cut short", false, "File too large"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(system(("rm -rf '" + Folder() + "'").c_str()), 0);
    if (c.folderIsAFile)
      ASSERT_TRUE(plat::WriteWholeFile(Folder(), "x", 1));
    else
      Put("setting.dat", oldSetting);
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    if (!c.folderIsAFile) {
      struct rlimit small = saved;
      small.rlim_cur = 100;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    std::string why[2] = {"left over", "left over"};
    const bool ok[2] = {SaveSettingData(settings, &why[0]), SaveScoreData(scores, &why[1])};
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    for (int i = 0; i < 2; ++i) {
      EXPECT_FALSE(ok[i]) << i;
      EXPECT_EQ(why[i], c.why) << i;
    }
    if (c.folderIsAFile) {
      std::vector<uint8_t> blocker;
      ASSERT_TRUE(plat::ReadWholeFile(Folder(), blocker));
      EXPECT_EQ(blocker, std::vector<uint8_t>{'x'});
    } else {
      EXPECT_EQ(Get("setting.dat"), oldSetting);
      std::vector<plat::DirEntry> list;
      ASSERT_TRUE(plat::ListDirectory(Folder(), list));
      ASSERT_EQ(list.size(), 1u);  // no temporary, no score file
    }
  }
  // A save that works clears the cause; without a documents folder there
  // is none to give (the lookup says what is wrong with HOME).
  ASSERT_EQ(system(("rm -rf '" + Folder() + "'").c_str()), 0);
  std::string why = "left over";
  EXPECT_TRUE(SaveSettingData(settings, &why));
  EXPECT_EQ(why, "");
  // A documents folder that cannot be made: a file stands on its way.
  ASSERT_TRUE(home_.Write("blocker", "x"));
  ASSERT_TRUE(home_.Write(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/blocker/Docs\"\n"));
  EXPECT_FALSE(CreateSaveFolder());
  EXPECT_FALSE(SaveSettingData(settings, &why));
  EXPECT_EQ(why, "Not a directory");
  setenv("HOME", "relative", 1);
  why = "left over";
  EXPECT_FALSE(SaveScoreData(scores, &why));
  EXPECT_EQ(why, "");
}

// A full disk reads as such, not as a folder that cannot be written, and
// the old file stays. It needs a small file system of its own: a tmpfs
// mounted in a mount namespace of a child's own (skipped where that is not
// allowed).
TEST_F(SaveDataTest, AFullDiskIsSaidAsSuchAndKeepsTheOldFile) {
  const std::vector<uint8_t> oldSetting = EncodeSettingFile(DistinctSettings());
  Put("setting.dat", oldSetting);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    auto say = [&](const std::string& s) {
      ssize_t n = write(fds[1], s.data(), s.size());
      _exit(n == ssize_t(s.size()) ? 0 : 1);
    };
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", Folder().c_str(), "tmpfs", 0, "size=64k") != 0)
      say("skip");
    SettingData d;
    InitSettingData(&d);
    std::vector<uint8_t> old = EncodeSettingFile(DistinctSettings());
    if (!plat::WriteWholeFile(Folder() + "/setting.dat", old.data(), old.size())) say("no old file");
    // Filled to the last block.
    std::vector<uint8_t> block(4096, 0);
    int fill = open((Folder() + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    while (write(fill, block.data(), block.size()) > 0) {
    }
    while (write(fill, block.data(), 1) > 0) {
    }
    close(fill);
    std::string why;
    if (SaveSettingData(d, &why)) say("saved");
    std::vector<uint8_t> now;
    plat::ReadWholeFile(Folder() + "/setting.dat", now);
    say(why + (now == old ? "" : ", old file lost"));
  }
  close(fds[1]);
  std::string said;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  if (said == "skip") GTEST_SKIP() << "no private tmpfs can be mounted here";
  EXPECT_EQ(said, "No space left on device");
  EXPECT_EQ(Get("setting.dat"), oldSetting);  // ours, under the mount, untouched
}
