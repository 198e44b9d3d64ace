#include "framework/archive.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "framework/file_manager.h"
#include "tests/framework/file_test_util.h"
#include "tests/support/proc.h"
#include "tools/lib/archive_writer.h"

using filetest::Bytes;
using filetest::TempDir;
using tools::ArcFault;
using tools::ArcFile;

namespace {

struct Fixture {
  TempDir dir;
  std::atomic<int32_t> mode{kLoadArchiveThenLoose};
  File_ArcIndex index;
  File_Manager mgr{&mode, &index};
  Fixture() { mgr.SetBaseFolder(dir.path()); }

  void Arc(const std::string& file, const std::vector<ArcFile>& files, tools::ArcOptions o = {}) {
    dir.Write("ArcFiles/" + file, tools::WriteArchive(files, o));
  }
  bool Mount() { return index.MountDirectory("ArcFiles\\", dir.path()); }
  // Loads a name; "<none>" when done without data.
  std::string Load(const std::string& name, bool* nonNull = nullptr) {
    File_Request* r = mgr.RequestSync(0, name);
    std::string s = r->data ? std::string(reinterpret_cast<const char*>(r->data.get()), r->size)
                            : "<none>";
    if (nonNull) *nonNull = r->data != nullptr;
    r->Delete();
    return s;
  }
};

std::vector<uint8_t> Repeat(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = (i / 200) % 2 ? uint8_t(seed + i) : seed;
  return v;
}

// How the in-memory parse of bytes ends, run in a child bounded against a
// hang: "refused", "parsed", or how the child was stopped, so a parse that
// never ends fails its case instead of hanging the suite.
std::string ParseInAChild(const std::vector<uint8_t>& bytes) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<File_ArcRecord> records;
    const bool parsed = File_ParseArchiveBytes(bytes.data(), bytes.size(), &records);
    ::_exit(parsed ? 1 : records.empty() ? 0 : 2);
  }
  if (pid < 0) return "no child";
  int status = 0;
  for (const long long end = bwtest::NowMs() + bwtest::kHangMs; ::waitpid(pid, &status, WNOHANG) == 0;) {
    if (bwtest::NowMs() >= end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return "still parsing";
    }
    ::usleep(10000);
  }
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  const int code = WEXITSTATUS(status);
  return code == 0 ? "refused" : code == 1 ? "parsed" : "refused with records kept";
}

}  // namespace

TEST(Archive, FirstArchiveInNameOrderAndFirstRecordWinADuplicateName) {
  Fixture t;
  t.Arc("b.arc", {{"dup", Bytes("from-b")}, {"only-b", Bytes("b")}});
  t.Arc("a.arc", {{"dup", Bytes("from-a")}, {"dup", Bytes("second-record")}});
  t.Arc("c.arc", {{"dup", Bytes("from-c"), 'R'}});
  ASSERT_TRUE(t.Mount());
  EXPECT_EQ(t.Load("dup"), "from-a");
  EXPECT_EQ(t.Load("only-b"), "b");
  EXPECT_EQ(t.Load("DUP"), "<none>");  // archive names are case-sensitive
  EXPECT_EQ(t.index.Count(), 2u);
}

TEST(Archive, StoredAndRunLengthEntriesReadBackTheirBytes) {
  Fixture t;
  std::vector<uint8_t> big = Repeat(70000, 7);
  std::string bigText(big.begin(), big.end());
  // 0x80 is a run of nothing and 0x00 a literal of nothing; both are valid.
  std::vector<uint8_t> packets = {5, 0, 0, 0, 0x80, 'q', 0x00, 0x83, 'z', 0x02, 'a', 'b', 0x80, 0};
  t.Arc("a.arc", {{"big", big, 'R'},
                  {"big-stored", big},
                  {"packets", packets, 'R', true},
                  {"empty", {}},
                  {"empty-rle", {}, 'R'}});
  t.dir.Write("empty", "loose");
  t.dir.Write("empty-rle", "loose");
  ASSERT_TRUE(t.Mount());
  EXPECT_EQ(t.Load("big"), bigText);
  EXPECT_EQ(t.Load("big-stored"), bigText);
  EXPECT_EQ(t.Load("packets"), "zzzab");
  // An empty stored entry is a good file: empty, non-null, no loose fallback.
  for (const char* name : {"empty", "empty-rle"}) {
    bool nonNull = false;
    EXPECT_EQ(t.Load(name, &nonNull), "") << name;
    EXPECT_TRUE(nonNull) << name;
  }
}

TEST(Archive, BadRunLengthEntriesReportAndFallBackToTheLooseFile) {
  Fixture t;
  std::vector<uint8_t> data = Repeat(1000, 3);
  std::vector<ArcFile> files = {
      {"short", data, 'R', false, +1},                   // packets one byte short
      {"long", data, 'R', false, -1},                    // packets one byte too many
      {"tiny", {1, 2, 3}, 'R', true},                    // no room for the size
      {"cut", {4, 0, 0, 0, 0x03, 'a'}, 'R', true},       // literal past the end
      {"cutrun", {4, 0, 0, 0, 0x84}, 'R', true},         // run without its byte
      {"huge", {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 1}, 'R', true},  // claims 2 GB from 2 bytes: too large
      {"method", Bytes("xyz"), 'Z'},                     // unknown method
  };
  t.Arc("a.arc", files);
  ASSERT_TRUE(t.Mount());
  for (const ArcFile& f : files) {
    t.dir.Write(f.name, "loose-" + f.name);
    File_DiagCapture diag;
    EXPECT_EQ(t.Load(f.name), "loose-" + f.name);
    const bool tooLarge = f.name == "huge";
    EXPECT_EQ(diag.Text().find("展開エラー") != std::string::npos, f.method == 'R' && !tooLarge) << f.name;
    EXPECT_EQ(diag.Text().find("an entry that unpacks to 2147483647 bytes") != std::string::npos, tooLarge)
        << f.name;
  }
  t.mode = kLoadArchiveOnly;
  for (const ArcFile& f : files) EXPECT_EQ(t.Load(f.name), "<none>") << f.name;
}

TEST(Archive, ProbeMountsAnyTwoDigitVersionAndSkipsOtherFiles) {
  Fixture t;
  struct Case {
    const char* file;
    std::string magic;
    int32_t version;
  } cases[] = {
      {"v02", "AC02", 2}, {"v07", "AC07", 7},  {"v00", "AC00", 0},
      {"vx", "ACxy", 0},  {"v1x", "AC1x", 1}, {"bad", "XC02", -1},
  };
  for (const Case& c : cases) {
    tools::ArcOptions o;
    o.magic = c.magic;
    t.Arc(c.file, {{std::string("name-") + c.file, Bytes(c.file)}}, o);
    EXPECT_EQ(File_ArcIndex::ProbeArchive(t.dir / (std::string("ArcFiles/") + c.file)), c.version)
        << c.file;
  }
  t.dir.Write("ArcFiles/ab", "AC");  // too short to hold a version
  EXPECT_EQ(File_ArcIndex::ProbeArchive(t.dir / "ArcFiles/ab"), -1);
  EXPECT_EQ(File_ArcIndex::ProbeArchive(t.dir / "ArcFiles/missing"), -1);
  t.dir.Write("ArcFiles/sub/inner.arc", tools::WriteArchive({{"inner", Bytes("i")}}));

  std::vector<std::string> paths;
  ASSERT_TRUE(File_ArcIndex::ScanDirectory("arcfiles\\", &paths, t.dir.path()));
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[0].substr(paths[0].size() - 3), "v02");
  EXPECT_EQ(paths[1].substr(paths[1].size() - 3), "v07");
  EXPECT_EQ(paths[2].substr(paths[2].size() - 3), "v1x");
  ASSERT_TRUE(t.Mount());
  EXPECT_EQ(t.Load("name-v07"), "v07");
  EXPECT_EQ(t.Load("name-v00"), "<none>");
  EXPECT_EQ(t.Load("inner"), "<none>");
  EXPECT_FALSE(File_ArcIndex::ScanDirectory("NoSuchFolder\\", &paths, t.dir.path()));
}

TEST(Archive, MalformedTablesAreRefusedWhole) {
  const ArcFault faults[] = {ArcFault::ShortFile,          ArcFault::TableOffsetPastEnd,
                             ArcFault::TableOverTrailer,   ArcFault::CountPastTable,
                             ArcFault::HugeCount,          ArcFault::NameLengthPastTable,
                             ArcFault::DataPastEnd,        ArcFault::OffsetOverflow,
                             ArcFault::RecordPastTable};
  std::vector<ArcFile> files = {{"first", Bytes("1")}, {"second", Bytes("22"), 'R'}};
  for (ArcFault f : faults) {
    SCOPED_TRACE(int(f));
    Fixture t;
    tools::ArcOptions o;
    o.fault = f;
    std::vector<uint8_t> bytes = tools::WriteArchive(files, o);
    const std::string ending = ParseInAChild(bytes);
    EXPECT_EQ(ending, "refused");
    if (ending != "refused") continue;  // the same parse here could hang or crash the suite
    std::vector<File_ArcRecord> records;
    // In memory the exact size is the buffer's, so a read past it shows in ASan.
    EXPECT_FALSE(File_ParseArchiveBytes(bytes.data(), bytes.size(), &records));
    EXPECT_TRUE(records.empty());
    t.dir.Write("ArcFiles/a.arc", bytes);
    t.Arc("b.arc", {{"from-b", Bytes("b")}});  // after the bad one: mounted all the same
    File_DiagCapture diag;
    EXPECT_FALSE(t.Mount());
    EXPECT_NE(diag.Text().find("refused"), std::string::npos);
    if (f == ArcFault::RecordPastTable) {
      EXPECT_NE(diag.Text().find("refused (bad entry table)"), std::string::npos) << diag.Text();
    }
    EXPECT_EQ(t.index.Count(), 1u);
    EXPECT_EQ(t.Load("from-b"), "b");
  }
  // The same files without a fault mount.
  std::vector<uint8_t> good = tools::WriteArchive(files);
  std::vector<File_ArcRecord> records;
  ASSERT_TRUE(File_ParseArchiveBytes(good.data(), good.size(), &records));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].name, "second");
  EXPECT_EQ(records[1].method, kArcMethodRle);
}

namespace {

// The test thread's name for a while: /proc/thread-self/comm reads it.
class ThreadName {
 public:
  explicit ThreadName(const char* name) {
    ::prctl(PR_GET_NAME, old_);
    ::prctl(PR_SET_NAME, name);
  }
  ~ThreadName() { ::prctl(PR_SET_NAME, old_); }

 private:
  char old_[17] = {};
};

uint64_t TrailerOf(const std::vector<uint8_t>& bytes) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= uint64_t(bytes[bytes.size() - 8 + i]) << (8 * i);
  return v;
}

std::string Banner(const std::string& path) {
  return "//-------------------------\n// " + path + "\n//-------------------------\n";
}

}  // namespace

// What the mount says of each file of the folder, and what it mounts. A
// file too short for the magic by the size the file system gives (empty,
// cut, or of /proc, whatever a read of it would give) is refused as it is
// passed over, without being read; one with the magic and no trailer is
// refused in the mount. A negative count is a table of no entries: its
// records are not read, and the archive counts as mounted. A file that does
// not begin as an archive is passed over without a line.
TEST(Archive, EachDamagedOrEmptyFileOfTheFolderIsSaidAndTheOthersMount) {
  tools::ArcOptions negative;
  negative.fault = ArcFault::NegativeCount;
  const std::vector<uint8_t> negativeBytes = tools::WriteArchive({{"first", Bytes("1")}}, negative);
  {
    std::vector<File_ArcRecord> records{File_ArcRecord{}};
    ASSERT_TRUE(File_ParseArchiveBytes(negativeBytes.data(), negativeBytes.size(), &records));
    EXPECT_TRUE(records.empty());
  }
  // The thread's name begins as an archive does.
  ThreadName name("AC02BrassWren");
  const char* const kProcFile = "/proc/thread-self/comm";
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    bool procLink;
    bool mountedAll;
    std::function<std::string(const std::string& path)> lines;
  } cases[] = {
      {"empty", {}, false, true, [](auto& p) { return "archive refused (too short): " + p + "\n"; }},
      {"three bytes", Bytes("AC0"), false, true, [](auto& p) { return "archive refused (too short): " + p + "\n"; }},
      {"a link to a file of /proc", {}, true, true,
       [](auto& p) { return "archive refused (too short): " + p + "\n"; }},
      {"the magic alone", Bytes("AC02"), false, false,
       [](auto& p) { return Banner(p) + "archive refused (too short): " + p + "\n"; }},
      {"a count of -1", negativeBytes, false, true,
       [&](auto& p) {
         return Banner(p) + "表位置[" + std::to_string(TrailerOf(negativeBytes)) + "]\nファイル数[-1]\n" +
                "archive has no entries (negative entry count): " + p + "\n";
       }},
      {"no archive", Bytes("first, as text"), false, true, [](auto&) { return std::string(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture t;
    const std::string path = t.dir / "ArcFiles/a.arc";
    ASSERT_TRUE(t.dir.Write("ArcFiles/a.arc", c.bytes));
    if (c.procLink) {
      ASSERT_EQ(::unlink(path.c_str()), 0);
      ASSERT_EQ(::symlink(kProcFile, path.c_str()), 0);
      // Its size reads 0, and a read gives the thread's name.
      struct stat st;
      ASSERT_EQ(::stat(path.c_str(), &st), 0);
      ASSERT_EQ(st.st_size, 0);
      ASSERT_EQ(bwtest::ReadText(path).substr(0, 4), "AC02");
    }
    const std::vector<uint8_t> b = tools::WriteArchive({{"from-b", Bytes("b")}});
    t.dir.Write("ArcFiles/b.arc", b);
    File_DiagCapture diag;
    EXPECT_EQ(t.Mount(), c.mountedAll);
    const std::string bPath = t.dir / "ArcFiles/b.arc";
    EXPECT_EQ(diag.Text(), c.lines(path) + Banner(bPath) + "表位置[" + std::to_string(TrailerOf(b)) +
                               "]\nファイル数[1]\n");
    EXPECT_EQ(t.index.Count(), 1u);
    EXPECT_EQ(t.Load("first"), "<none>");
    EXPECT_EQ(t.Load("from-b"), "b");
  }
}

namespace {

// Bytes this thread has had from read system calls so far.
uint64_t BytesReadByThisThread() {
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  ADD_FAILURE() << "no read count in /proc/thread-self/io";
  return 0;
}

// Read system calls this thread made in fn, less those of the counting.
uint64_t ReadCallsIn(const std::function<void()>& fn) {
  auto calls = [] {
    std::ifstream io("/proc/thread-self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
      if (key == "syscr:") return value;
    ADD_FAILURE() << "no read-call count in /proc/thread-self/io";
    return uint64_t(0);
  };
  const uint64_t a = calls(), b = calls();
  fn();
  const uint64_t c = calls();
  return (c - b) - (b - a);
}

// A sparse file of size bytes: head at 0, a hole, and the table offset in
// the last 8 bytes.
void SparseArchive(const std::string& path, const std::vector<uint8_t>& head, uint64_t size,
                   uint64_t tableOffset) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  uint8_t trailer[8];
  for (int i = 0; i < 8; ++i) trailer[i] = uint8_t(tableOffset >> (8 * i));
  EXPECT_EQ(::pwrite(fd, head.data(), head.size(), 0), ssize_t(head.size()));
  EXPECT_EQ(::ftruncate(fd, off_t(size)), 0);
  EXPECT_EQ(::pwrite(fd, trailer, 8, off_t(size - 8)), 8);
  ::close(fd);
}

void PutLE(std::vector<uint8_t>& v, uint64_t x, int bytes) {
  for (int i = 0; i < bytes; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

}  // namespace

// A file of 4 GiB beside the real archive, nearly all of it a hole: its
// count is read and checked before its table, and its records are read as
// they are parsed, so the mount reads a few kilobytes of it, never the space
// between its table and its trailer.
TEST(Archive, AHugeFileIsReadNoFurtherThanItsCountAndRecords) {
  constexpr uint64_t kSize = uint64_t(4) << 30;
  // "AC02" then entry "x" at 4, then the table at 5.
  auto withTable = [](uint32_t count, uint32_t nameLength) {
    std::vector<uint8_t> head = Bytes("AC02x");
    PutLE(head, count, 4);
    PutLE(head, 4, 8);  // offset
    PutLE(head, 1, 4);  // size
    head.push_back(0);  // stored
    PutLE(head, nameLength, 4);
    const std::string name = "huge";
    head.insert(head.end(), name.begin(), name.end());
    return head;
  };
  const struct {
    const char* what;
    std::vector<uint8_t> head;
    uint64_t tableOffset;
    bool mounted;
  } cases[] = {
      // The trailer's 0 puts the table on the magic: a count of 842 million.
      {"magic and a hole", Bytes("AC02"), 0, false},
      {"one record, then a hole", withTable(1, 4), 5, true},
      // As many records as an archive may hold would fit; the first one's
      // name passes the trailer.
      {"a count that fits, a name past the end", withTable(uint32_t(kArcMaxEntries), 0xFFFFFFF0u), 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture t;
    t.Arc("b.arc", {{"real", Bytes("r")}});
    ASSERT_TRUE(t.dir.Write("ArcFiles/a.arc", std::vector<uint8_t>{}));
    SparseArchive(t.dir / "ArcFiles/a.arc", c.head, kSize, c.tableOffset);
    File_DiagCapture diag;
    const uint64_t before = BytesReadByThisThread();
    EXPECT_EQ(t.Mount(), c.mounted);
    EXPECT_LT(BytesReadByThisThread() - before, uint64_t(256) << 10);
    EXPECT_EQ(diag.Text().find("refused (bad entry table)") != std::string::npos, !c.mounted);
    EXPECT_EQ(t.Load("real"), "r");
    EXPECT_EQ(t.Load("huge"), c.mounted ? "x" : "<none>");
  }
}

TEST(Archive, MountWritesItsBannerAndCountsAndAnEmptyTableIsFine) {
  Fixture t;
  t.Arc("a.arc", {});
  File_DiagCapture diag;
  ASSERT_TRUE(t.Mount());
  std::string text = diag.Text();
  EXPECT_NE(text.find("//-------------------------\n// "), std::string::npos);
  EXPECT_NE(text.find("表位置[4]\n"), std::string::npos);
  EXPECT_NE(text.find("ファイル数[0]\n"), std::string::npos);
  // An empty table is a table a writer makes: nothing is said against it.
  EXPECT_EQ(text.find("refused"), std::string::npos) << text;
  EXPECT_EQ(text.find("has no entries"), std::string::npos) << text;
  EXPECT_EQ(t.index.Count(), 0u);
  EXPECT_FALSE(t.index.MountArchive(t.dir / "ArcFiles/none.arc"));
  EXPECT_NE(diag.Text().find("cannot be opened"), std::string::npos);
}

// A mount's stop test is looked at before the folder is listed, before each
// archive and every 4096 records of a table, as it is read and as its
// records are put in order: once it is true the mount ends (false). The
// archive whose table it stopped at adds nothing (the index is as it was
// before it), and none after it is opened; a test that stays false changes
// nothing.
TEST(Archive, AStopTestEndsTheMountWhereItTurnsTrue) {
  constexpr int kBig = 50000;  // b.arc's records
  std::vector<ArcFile> big(kBig);
  for (int i = 0; i < kBig; ++i) big[i].name = "b" + std::to_string(i);
  big.front().data = Bytes("first");
  big.back().data = Bytes("last");
  const uint64_t bigSize = tools::WriteArchive(big).size();
  // The looks at b.arc's records as its table is read; as many follow as
  // they are put in order.
  constexpr int kReadLooks = (kBig + 4095) / 4096;
  enum class When { Never, FromTheStart, OnceAIsMounted, InTheBigTable, AsTheBigOnesArePutInOrder };
  const struct {
    const char* what;
    When when;
    bool mounted;
    size_t count;
    const char* a0;  // what each archive's name loads
    const char* bFirst;
    const char* bLast;
    const char* c0;
    const char* notOpened;  // the first archive not opened
    bool bIsLast = false;   // no c.arc after it: the stop ends the whole mount there
  } cases[] = {
      {"never", When::Never, true, kBig + 2, "a", "first", "last", "c", nullptr},
      {"from the start", When::FromTheStart, false, 0, "<none>", "<none>", "<none>", "<none>", "a.arc"},
      {"once a.arc is mounted", When::OnceAIsMounted, false, 1, "a", "<none>", "<none>", "<none>", "b.arc"},
      {"in b.arc's table", When::InTheBigTable, false, 1, "a", "<none>", "<none>", "<none>", "c.arc"},
      {"as b.arc's records are put in order", When::AsTheBigOnesArePutInOrder, false, 1, "a", "<none>", "<none>",
       "<none>", "c.arc"},
      {"as the last archive's records are put in order", When::AsTheBigOnesArePutInOrder, false, 1, "a", "<none>",
       "<none>", "<none>", nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture t;
    t.Arc("a.arc", {{"a0", Bytes("a")}});
    t.Arc("b.arc", big);
    if (!c.bIsLast) t.Arc("c.arc", {{"c0", Bytes("c")}});
    File_DiagCapture diag;
    int looksInBigTable = 0;
    auto stop = [&] {
      switch (c.when) {
        case When::Never: return false;
        case When::FromTheStart: return true;
        case When::OnceAIsMounted: return t.index.Count() > 0;
        case When::InTheBigTable:
          // From its second look after b.arc's count: within its records.
          return diag.Text().find("ファイル数[" + std::to_string(kBig) + "]") != std::string::npos &&
                 ++looksInBigTable >= 2;
        case When::AsTheBigOnesArePutInOrder:
          // The second look after the table's read: within the records
          // being put in order, before any is in the index.
          return diag.Text().find("ファイル数[" + std::to_string(kBig) + "]") != std::string::npos &&
                 ++looksInBigTable >= kReadLooks + 2;
      }
      return false;
    };
    bool mounted = !c.mounted;
    const uint64_t before = BytesReadByThisThread();
    const uint64_t calls = ReadCallsIn([&] { mounted = t.index.MountDirectory("ArcFiles\\", t.dir.path(), stop); });
    const uint64_t read = BytesReadByThisThread() - before;
    EXPECT_EQ(mounted, c.mounted);
    const std::string text = diag.Text();
    EXPECT_EQ(text.find("refused"), std::string::npos) << text;
    if (c.when == When::FromTheStart) {
      EXPECT_EQ(calls, 0u);  // not even a probe of a file
      EXPECT_EQ(text, "");
    }
    if (c.notOpened) {
      EXPECT_EQ(text.find(c.notOpened), std::string::npos) << text;
    }
    if (c.when == When::InTheBigTable) {
      EXPECT_GE(looksInBigTable, 2);
      EXPECT_LT(read, bigSize / 2);  // the read ended within the table
    }
    if (c.when == When::AsTheBigOnesArePutInOrder) {
      EXPECT_GE(looksInBigTable, kReadLooks + 2);
      EXPECT_GT(read, bigSize / 2);  // the table was read through
    }
    EXPECT_EQ(t.index.Count(), c.count);
    EXPECT_EQ(t.Load("a0"), c.a0);
    EXPECT_EQ(t.Load("b0"), c.bFirst);
    EXPECT_EQ(t.Load("b" + std::to_string(kBig - 1)), c.bLast);
    EXPECT_EQ(t.Load("c0"), c.c0);
  }
}

TEST(Archive, APackedFolderServesTheSameNamesAsItsLooseFiles) {
  Fixture t;
  std::vector<uint8_t> runs(5000, 'a');
  t.dir.Write("src/STGData/texture/font.psd", runs);
  t.dir.Write(filetest::U8(u8"src/STGData/表/ソ.txt"), "kanji");
  t.dir.Write("src/top.bin", "noise-123");
  for (tools::PackMethod m : {tools::PackMethod::Stored, tools::PackMethod::RunLength,
                              tools::PackMethod::Smaller}) {
    std::vector<ArcFile> files;
    // The archive being written sits inside the packed folder: left out.
    t.dir.Write("src/out.arc", "old");
    char* real = realpath((t.dir / "src/out.arc").c_str(), nullptr);
    ASSERT_TRUE(tools::PackFolder(t.dir / "src", "ArcFiles\\", m, &files, real));
    free(real);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].name, "ArcFiles\\STGData\\texture\\font.psd");
    EXPECT_EQ(files[0].method, m == tools::PackMethod::Stored ? 0 : 'R');
    EXPECT_EQ(files[2].method, m == tools::PackMethod::RunLength ? 'R' : 0);
    t.index.Clear();
    t.Arc("a.arc", files);
    ASSERT_TRUE(t.Mount());
    t.mode = kLoadArchiveOnly;
    EXPECT_EQ(t.Load("ArcFiles\\STGData\\texture\\font.psd"), std::string(5000, 'a'));
    EXPECT_EQ(t.Load("ArcFiles\\STGData\\\x95\x5C\\\x83\x5C.txt"), "kanji");
    EXPECT_EQ(t.Load("ArcFiles\\top.bin"), "noise-123");
  }
}

TEST(Archive, FourChannelsReadOneArchiveAtOnceThroughTheirOwnHandles) {
  Fixture t;
  std::vector<ArcFile> files;
  for (int i = 0; i < 24; ++i) {
    std::vector<uint8_t> data = Repeat(3000 + 97 * i, uint8_t(i));
    files.push_back({std::to_string(i) + ".bin", data, uint8_t(i % 2 ? 'R' : 0)});
  }
  t.Arc("a.arc", files);
  ASSERT_TRUE(t.Mount());
  t.mode = kLoadArchiveOnly;
  std::vector<File_Request*> reqs;
  for (int round = 0; round < 4; ++round)
    for (size_t i = 0; i < files.size(); ++i) reqs.push_back(t.mgr.Request(int(i % 4), files[i].name));
  for (size_t k = 0; k < reqs.size(); ++k) {
    ASSERT_TRUE(File_WaitDone(reqs[k]));
    const std::vector<uint8_t>& want = files[k % files.size()].data;
    ASSERT_EQ(reqs[k]->size, want.size()) << k;
    EXPECT_EQ(std::memcmp(reqs[k]->data.get(), want.data(), want.size()), 0) << k;
    reqs[k]->Delete();
  }
}

namespace {

// A name of n bytes that differs from its own copy shifted by any amount.
std::string LongName(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char('A' + (i * 7 + i / 251) % 26);
  return s;
}

}  // namespace

// Names are bounded only by the table: one that crosses a chunk of the
// table reader, or starts where a chunk ends and is as long as one, is read
// whole, and the record after it is read from its own place (the in-memory
// image has exactly the archive's size, so ASan sees a read outside it).
TEST(Archive, LongNamesAcrossAndAtTheTableChunksAreRead) {
  constexpr size_t kRecordHead = 17;
  // Record 0's name ends the first chunk with record 1's head, so record
  // 1's name starts at a chunk boundary.
  const std::string atBoundary = LongName(kArcTableChunk - 2 * kRecordHead);
  const struct {
    const char* what;
    std::string first, second;
  } cases[] = {
      {"a name across a chunk", "a", LongName(140000)},
      {"a chunk less one at a boundary", atBoundary, LongName(kArcTableChunk - 1)},
      {"a chunk at a boundary", atBoundary, LongName(kArcTableChunk)},
      {"a chunk and one at a boundary", atBoundary, LongName(kArcTableChunk + 1)},
      {"two chunks at a boundary", atBoundary, LongName(2 * kArcTableChunk)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ArcFile> files = {{c.first, Bytes("1")}, {c.second, Bytes("22"), 'R'}, {"c", Bytes("333")}};
    std::vector<uint8_t> bytes = tools::WriteArchive(files);
    std::vector<File_ArcRecord> records;
    const bool parsed = File_ParseArchiveBytes(bytes.data(), bytes.size(), &records);
    EXPECT_TRUE(parsed);
    if (parsed) {
      ASSERT_EQ(records.size(), 3u);
      for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(records[i].name == files[i].name) << i;
      EXPECT_EQ(records[2].size, 3u);
    }

    Fixture t;
    t.Arc("a.arc", files);
    EXPECT_TRUE(t.Mount());
    EXPECT_EQ(t.Load(c.first), "1");
    EXPECT_EQ(t.Load(c.second), "22");
    EXPECT_EQ(t.Load("c"), "333");
  }
}

namespace {

// A sparse file of size bytes holding only the given pieces.
void SparseFile(const std::string& path, uint64_t size,
                const std::vector<std::pair<uint64_t, std::vector<uint8_t>>>& pieces) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::ftruncate(fd, off_t(size)), 0);
  for (const auto& [at, bytes] : pieces)
    EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), off_t(at)), ssize_t(bytes.size()));
  ::close(fd);
}

std::vector<uint8_t> LE(uint64_t x, int bytes) {
  std::vector<uint8_t> v;
  PutLE(v, x, bytes);
  return v;
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<uint8_t> Record(uint64_t offset, uint32_t size, uint8_t method, uint32_t nameLength) {
  return LE(offset, 8) + LE(size, 4) + std::vector<uint8_t>{method} + LE(nameLength, 4);
}

}  // namespace

// An archive may hold at most kArcMaxEntries records taking at most
// kArcMaxTableBytes: a count past the one is refused before any record is
// read, records past the other before their bytes are read. Each table is
// in a sparse file whose space before the trailer the records fill exactly,
// or lacks some bytes of it (zero records: offset 0, size 0, an empty name).
// A count whose records cannot fit is a bad table, whatever the limit.
TEST(Archive, TablesPastTheirLimitsAreRefusedBeforeTheyAreKept) {
  constexpr uint64_t kRecord = 17;
  const uint64_t kLongName = kArcMaxTableBytes - kRecord;  // one record that takes the whole limit
  const std::string pastCount = "refused (more than " + std::to_string(kArcMaxEntries) + " entries): ";
  const struct {
    const char* what;
    uint32_t count;
    uint64_t nameLength;  // of the first record; 0: all records zero
    uint64_t missing;     // bytes fewer than the records need
    std::string refusal;  // "": mounted
  } cases[] = {
      {"the most entries", uint32_t(kArcMaxEntries), 0, 0, ""},
      {"one entry more", uint32_t(kArcMaxEntries) + 1, 0, 0, pastCount},
      {"the most entries, a byte short of their records", uint32_t(kArcMaxEntries), 0, 1,
       "refused (bad entry table): "},
      {"one entry more, a byte short of their records", uint32_t(kArcMaxEntries) + 1, 0, 1,
       "refused (bad entry table): "},
      {"records of the most bytes", 1, kLongName, 0, ""},
      {"records of one byte more", 1, kLongName + 1, 0, "refused (entry table too large): "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture t;
    t.Arc("b.arc", {{"real", Bytes("r")}});
    const uint64_t records = (c.nameLength ? kRecord + c.nameLength : c.count * kRecord) - c.missing;
    const uint64_t size = 8 + records + 8;
    const std::string path = t.dir / "ArcFiles/a.arc";
    ASSERT_TRUE(t.dir.Write("ArcFiles/a.arc", std::vector<uint8_t>{}));
    SparseFile(path, size,
               {{0, Bytes("AC02") + LE(c.count, 4) + (c.nameLength ? Record(0, 0, 0, uint32_t(c.nameLength))
                                                                   : std::vector<uint8_t>{})},
                {size - 8, LE(4, 8)}});
    File_DiagCapture diag;
    const uint64_t before = BytesReadByThisThread();
    EXPECT_EQ(t.Mount(), c.refusal.empty());
    const uint64_t read = BytesReadByThisThread() - before;
    const std::string text = diag.Text();
    if (!c.refusal.empty()) {
      EXPECT_NE(text.find(c.refusal + path + "\n"), std::string::npos) << text;
      EXPECT_EQ(text.find("refused", text.find("refused") + 1), std::string::npos) << text;  // one cause
      EXPECT_LT(read, uint64_t(256) << 10);
      EXPECT_EQ(t.index.Count(), 1u);
    } else {
      EXPECT_EQ(text.find("refused"), std::string::npos) << text;
      EXPECT_LT(read, records + (uint64_t(256) << 10));
      EXPECT_EQ(t.index.Count(), 2u);  // the one name of a.arc and b.arc's
    }
    EXPECT_EQ(t.Load("real"), "r");
  }
}

// Archives that each keep to their own limits but together pass those of
// all archives: the one that would take them past is left out with its
// line, and a later one that fits still mounts. Each case fills the room with
// four sparse archives of zero records (an empty name, or one long name of
// zeros), then m.arc and n.arc take it to the limit or one past it, and
// z.arc comes after. Lookups stay as they were: the first archive of a name
// wins, a name of an archive left out falls back to its loose file.
TEST(Archive, ArchivesThatTogetherPassTheBoundOfAllAreLeftOut) {
  const uint64_t kMost = kArcMaxTableBytes - kArcRecordHead;  // one record's longest name
  const uint64_t kFill = kArcMaxEntries;
  // m.arc's two records take 43 bytes, n.arc's two 39, its three 58, z.arc's one 18.
  const struct {
    const char* what;
    uint64_t count, nameLength;          // of each of the first three archives
    uint64_t lastCount, lastNameLength;  // of the fourth
    int nRecords;
    const char* refused;  // the archive left out
    const char* why;
  } cases[] = {
      {"entries: n.arc reaches the limit", kFill, 0, kFill - 4, 0, 2, "z.arc", "too many entries in all archives"},
      {"entries: n.arc one past it", kFill, 0, kFill - 4, 0, 3, "n.arc", "too many entries in all archives"},
      {"bytes: n.arc reaches the limit", 1, kMost, 1, kMost - 82, 2, "z.arc", "entry tables too large in all archives"},
      {"bytes: n.arc one past it", 1, kMost, 1, kMost - 82, 3, "n.arc", "entry tables too large in all archives"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture t;
    for (int i = 0; i < 4; ++i) {
      const uint64_t count = i < 3 ? c.count : c.lastCount, name = i < 3 ? c.nameLength : c.lastNameLength;
      const std::string file = "ArcFiles/f" + std::to_string(i) + ".arc";
      const uint64_t size = 8 + count * kArcRecordHead + name + 8;
      ASSERT_TRUE(t.dir.Write(file, std::vector<uint8_t>{}));
      SparseFile(t.dir / file, size,
                 {{0, Bytes("AC02") + LE(count, 4) + Record(0, 0, 0, uint32_t(name))}, {size - 8, LE(4, 8)}});
    }
    t.Arc("m.arc", {{"dup", Bytes("from-m")}, {"m-only", Bytes("m")}});
    std::vector<ArcFile> n = {{"dup", Bytes("from-n")}, {"n1", Bytes("n")}, {"n2", Bytes("n")}};
    n.resize(size_t(c.nRecords));
    t.Arc("n.arc", n);
    t.Arc("z.arc", {{"z", Bytes("z")}});
    for (const char* name : {"n1", "z"}) t.dir.Write(name, std::string("loose-") + name);
    File_DiagCapture diag;
    EXPECT_FALSE(t.Mount());
    const std::string text = diag.Text();
    const size_t line = text.find("archive refused (");
    ASSERT_NE(line, std::string::npos) << text;
    EXPECT_EQ(text.find("archive refused (", line + 1), std::string::npos) << text;  // one archive, one line
    const std::string want = std::string("archive refused (") + c.why + "): " + t.dir.path() + "/ArcFiles/" + c.refused + "\n";
    EXPECT_EQ(text.substr(line, want.size()), want);
    const bool nMounted = std::string(c.refused) != "n.arc";
    EXPECT_EQ(t.Load("n1"), nMounted ? "n" : "loose-n1");
    EXPECT_EQ(t.Load("z"), nMounted ? "loose-z" : "z");
    EXPECT_EQ(t.Load("dup"), "from-m");
    EXPECT_EQ(t.Load("m-only"), "m");
    // An empty index has all the room again.
    t.index.Clear();
    EXPECT_TRUE(t.index.MountArchive(t.dir / "ArcFiles/n.arc"));
    EXPECT_EQ(t.Load("dup"), "from-n");
  }
}

// Every entry of an archive names it through the index's one copy of its
// path, and a damaged entry's error names the archive it is in.
TEST(Archive, EntriesOfAnArchiveShareItsOnePath) {
  Fixture t;
  t.Arc("a.arc", {{"a1", Bytes("1")}, {"a2", {1, 2, 3}, 'R', true}});
  t.Arc("b.arc", {{"b1", Bytes("1")}, {"b2", {1, 2, 3}, 'R', true}});
  ASSERT_TRUE(t.Mount());
  const File_ArcEntry *a1 = t.index.Find("a1"), *a2 = t.index.Find("a2"), *b1 = t.index.Find("b1");
  ASSERT_TRUE(a1 && a2 && b1 && a1->archivePath && b1->archivePath);
  EXPECT_EQ(a1->archivePath, a2->archivePath);
  EXPECT_EQ(*a1->archivePath, t.dir / "ArcFiles/a.arc");
  EXPECT_EQ(*b1->archivePath, t.dir / "ArcFiles/b.arc");
  for (const char* name : {"a2", "b2"}) {
    File_Request* r = t.mgr.RequestSync(0, name);
    EXPECT_EQ(r->error.rfind("in " + t.dir / (std::string("ArcFiles/") + name[0] + ".arc") + ": ", 0), 0u)
        << r->error;
    r->Delete();
  }
}

// An entry larger than a game file may be, stored or unpacked, is refused
// with a line that says so before its room is allocated: stored past it,
// before anything is read; packed, claiming past it, in the bytes of its one
// read. Entries of exactly the limit are read, each in one read. The
// entries' bytes lie in a sparse file, nearly all of them a hole.
TEST(Archive, EntriesPastTheGameFileLimitAreRefusedBeforeTheyAreRead) {
  constexpr uint64_t kLimit = kArcMaxEntrySize;
  // Runs of 127 'z' and one of 1 unpack to exactly the limit.
  std::vector<uint8_t> atLimit = LE(kLimit, 4);
  for (uint64_t n = 0; n < kLimit / 127; ++n) atLimit.insert(atLimit.end(), {0xFF, 'z'});
  atLimit.insert(atLimit.end(), {0x81, 'z'});
  const uint64_t kClaim = 4 + kLimit + 1;  // a header claiming one byte more
  const uint64_t kTable = kClaim + 4;
  const struct {
    const char* name;
    uint64_t offset;
    uint32_t size;
    uint8_t method;
    uint32_t loaded;      // the size read, when it is read
    const char* refusal;  // nullptr: read
  } cases[] = {
      {"stored at the limit", 4, uint32_t(kLimit), 0, uint32_t(kLimit), nullptr},
      {"stored past the limit", 4, uint32_t(kLimit) + 1, 0, 0, "an entry of 268435457 bytes"},
      {"packed to the limit", 4, uint32_t(atLimit.size()), 'R', uint32_t(kLimit), nullptr},
      {"packed, stored past the limit", 4, uint32_t(kLimit) + 1, 'R', 0, "an entry of 268435457 bytes"},
      {"packed, claiming past the limit", kClaim, 16 << 20, 'R', 0, "an entry that unpacks to 268435457 bytes"},
      {"packed in a few bytes, claiming past the limit", kClaim, 6, 'R', 0, "an entry that unpacks to 268435457 bytes"},
      // Too few packets for what it claims: damaged, and said so by the decoder.
      {"packed in a few bytes, claiming the limit", 4, 6, 'R', 0, "damaged run-length data"},
  };
  std::vector<uint8_t> table = LE(std::size(cases), 4);
  for (const auto& c : cases) {
    table = table + Record(c.offset, c.size, c.method, uint32_t(strlen(c.name)));
    table.insert(table.end(), c.name, c.name + strlen(c.name));
  }
  // The claiming entry's stored bytes run on past the table into the hole.
  const uint64_t size = kClaim + (16 << 20) + 8;
  TempDir dir;
  const std::string path = dir / "a.arc";
  ASSERT_TRUE(dir.Write("a.arc", std::vector<uint8_t>{}));
  SparseFile(path, size,
             {{0, Bytes("AC02") + atLimit}, {kClaim, LE(kLimit + 1, 4)}, {kTable, table}, {size - 8, LE(kTable, 8)}});
  File_ArcIndex index;
  ASSERT_TRUE(index.MountArchive(path));
  std::atomic<int32_t> mode{kLoadArchiveOnly};
  File_Loader loader(&mode, &index);
  loader.Stop();  // served on this thread, whose reads are counted
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    File_Request req;
    req.path = c.name;
    File_DiagCapture diag;
    const uint64_t before = BytesReadByThisThread();
    const uint64_t calls = ReadCallsIn([&] { loader.Serve(&req); });
    const uint64_t read = BytesReadByThisThread() - before;
    // What a game file may have is read whole in one call; nothing else is read.
    const uint64_t stored = c.size > kLimit ? 0 : c.size;
    EXPECT_EQ(calls, stored ? 1u : 0u);
    EXPECT_GE(read, stored);
    EXPECT_LT(read, stored + (uint64_t(64) << 10));
    if (c.refusal) {
      EXPECT_EQ(req.data, nullptr);
      const bool damaged = std::string(c.refusal) == "damaged run-length data";
      const std::string why =
          std::string(c.refusal) + (damaged ? "" : ", more than a game file may have (268435456)");
      EXPECT_NE(req.error.find(why), std::string::npos) << req.error;
      EXPECT_NE(diag.Text().find(damaged ? std::string("展開エラー\n")
                                         : std::string("archive entry refused: ") + c.name + " in "),
                std::string::npos)
          << diag.Text();
    } else {
      ASSERT_NE(req.data, nullptr) << req.error;
      EXPECT_EQ(req.size, c.loaded);
      EXPECT_EQ(req.data[req.size - 1], c.method ? 'z' : 0);
      EXPECT_EQ(diag.Text().find("refused"), std::string::npos);
    }
  }
  // The decoder alone: packets enough for one byte more than the limit,
  // and a claim of it, are refused before the output is allocated.
  std::vector<uint8_t> past = atLimit;
  past[0] = 1;  // the limit + 1
  past.insert(past.end(), {0x81, 'z'});
  File_DiagCapture diag;
  std::unique_ptr<uint8_t[]> out;
  uint32_t outSize = 0;
  EXPECT_FALSE(File_DecodeRle(past.data(), uint32_t(past.size()), &out, &outSize));
  EXPECT_EQ(out, nullptr);
  EXPECT_NE(diag.Text().find("展開エラー\n"), std::string::npos);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace {

// In a child process: mounts and reads with little address space left;
// 0 when every step went as it should, else the step that did not.
int MountsWithLittleMemoryLeft(const TempDir& dir, uint64_t big) {
  // One heap for every thread: a thread's heap reserves address space the
  // limit below would count as used and then hand out.
  mallopt(M_ARENA_MAX, 1);
  File_ArcIndex index;
  index.MountArchive(dir / "entry.arc");
  std::atomic<int32_t> mode{kLoadArchiveOnly};
  File_Loader loader(&mode, &index);
  loader.Stop();
  File_DiagCapture diag;
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  statm >> pages;
  rlimit lim{};
  lim.rlim_cur = pages * uint64_t(sysconf(_SC_PAGESIZE)) + (uint64_t(24) << 20);
  lim.rlim_max = RLIM_INFINITY;
  if (setrlimit(RLIMIT_AS, &lim) != 0) return 10;
  if (index.MountArchive(dir / "table.arc")) return 11;
  if (diag.Text().find("archive refused (no memory for the entry table)") == std::string::npos) return 12;
  if (!index.Find("big") || index.Count() != 1) return 13;
  File_Request req;
  req.path = "big";
  loader.Serve(&req);
  if (req.data || req.error.find("no memory for " + std::to_string(big) + " bytes") == std::string::npos)
    return 14;
  if (!index.MountArchive(dir / "small.arc") || !index.Find("small")) return 15;
  return 0;
}

}  // namespace
#endif

// With the address space nearly used up, a table or an entry there is no
// memory for is a refusal of that archive or entry, with its line; the game
// goes on (the child process ends normally). The sanitizers reserve more
// address space than such a limit leaves.
TEST(Archive, NoMemoryForATableOrAnEntryIsARefusal) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' shadow memory needs the address space a limit takes away";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  constexpr uint64_t kBig = uint64_t(48) << 20;  // fits every limit, not the memory left
  TempDir dir;
  // A table of one record whose name is kBig bytes of a hole.
  const std::string bigTable = dir / "table.arc";
  ASSERT_TRUE(dir.Write("table.arc", std::vector<uint8_t>{}));
  const uint64_t tableSize = 8 + 17 + kBig + 8;
  SparseFile(bigTable, tableSize, {{0, Bytes("AC02") + LE(1, 4) + Record(0, 0, 0, uint32_t(kBig))},
                                   {tableSize - 8, LE(4, 8)}});
  // One stored entry of kBig bytes.
  const std::string bigEntry = dir / "entry.arc";
  ASSERT_TRUE(dir.Write("entry.arc", std::vector<uint8_t>{}));
  const uint64_t entrySize = 4 + kBig + 4 + 17 + 3 + 8;
  SparseFile(bigEntry, entrySize, {{4 + kBig, LE(1, 4) + Record(4, uint32_t(kBig), 0, 3) + Bytes("big")},
                                   {entrySize - 8, LE(4 + kBig, 8)}});
  ASSERT_TRUE(dir.Write("small.arc", tools::WriteArchive({{"small", Bytes("s")}})));
  EXPECT_EXIT(std::_Exit(MountsWithLittleMemoryLeft(dir, kBig)), ::testing::ExitedWithCode(0), "");
#endif
}

// The packer makes only archives the game reads whole: a file larger than
// an entry may be is not packed (the folder is refused before it is read).
TEST(Archive, ThePackerRefusesAFileLargerThanAnEntryMayBe) {
  for (const uint64_t size : {uint64_t(kArcMaxEntrySize), uint64_t(kArcMaxEntrySize) + 1}) {
    SCOPED_TRACE(size);
    TempDir dir;
    ASSERT_TRUE(dir.Write("src/big.bin", std::vector<uint8_t>{}));
    SparseFile(dir / "src/big.bin", size, {});
    std::vector<ArcFile> files;
    const uint64_t before = BytesReadByThisThread();
    EXPECT_EQ(tools::PackFolder(dir / "src", "", tools::PackMethod::Stored, &files),
              size <= kArcMaxEntrySize);
    EXPECT_EQ(files.size(), size <= kArcMaxEntrySize ? 1u : 0u);
    if (size > kArcMaxEntrySize) {
      EXPECT_LT(BytesReadByThisThread() - before, uint64_t(64) << 10);
    }
  }
}

// The packer writes only tables and entries the game reads (here against
// limits a test can reach): a file that run-length packed would pass the
// entry size is stored as it is, and a folder of more files or longer names
// than a table may hold is refused, saying why, before the file past them
// is read. Bytes without runs grow by a byte in 127: 988 of them pack to
// 1000, 989 to 1001.
TEST(Archive, ThePackerKeepsToTheLimitsTheGameReads) {
  TempDir src;
  std::vector<uint8_t> a(988), b(989);
  for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i);
  std::copy(b.begin(), b.begin() + 988, a.begin());
  src.Write("a", a);
  src.Write("b", b);
  src.Write("c", std::vector<uint8_t>(1000, 'c'));
  const uint64_t kRecords = 3 * (kArcRecordHead + 1);  // three names of one byte
  const struct {
    const char* what;
    tools::PackLimits limits;
    const char* why;  // nullptr: packed
  } cases[] = {
      {"packed to the entry size, and one past it", {.entrySize = 1000}, nullptr},
      {"a file past the entry size", {.entrySize = 999}, "/c cannot be read or is larger than 999 bytes"},
      {"as many files as a table may hold", {.entries = 3}, nullptr},
      {"one file more", {.entries = 2}, "more than 2 files"},
      {"names of the most bytes", {.tableBytes = kRecords}, nullptr},
      {"one byte more", {.tableBytes = kRecords - 1}, "more than the 53 bytes an archive's entry table may have (at "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ArcFile> files;
    std::string why;
    EXPECT_EQ(tools::PackFolder(src.path(), "", tools::PackMethod::RunLength, &files, {}, &why, c.limits),
              c.why == nullptr);
    if (c.why) {
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
      EXPECT_TRUE(files.empty());
      continue;
    }
    ASSERT_EQ(files.size(), 3u);
    const bool smallEntries = c.limits.entrySize == 1000;
    EXPECT_EQ(files[0].method, kArcMethodRle);
    EXPECT_EQ(files[1].method, smallEntries ? kArcMethodStored : kArcMethodRle);
    EXPECT_EQ(files[2].method, kArcMethodRle);
    // What the game reads: every stored size within the limit, the files' bytes back.
    std::vector<uint8_t> image = tools::WriteArchive(files);
    std::vector<File_ArcRecord> records;
    ASSERT_TRUE(File_ParseArchiveBytes(image.data(), image.size(), &records));
    for (const File_ArcRecord& r : records) EXPECT_LE(r.size, c.limits.entrySize) << r.name;
    if (smallEntries) {
      EXPECT_EQ(records[0].size, 1000u);
    }
    Fixture t;
    t.dir.Write("ArcFiles/a.arc", image);
    ASSERT_TRUE(t.Mount());
    t.mode = kLoadArchiveOnly;
    EXPECT_EQ(t.Load("a"), std::string(a.begin(), a.end()));
    EXPECT_EQ(t.Load("b"), std::string(b.begin(), b.end()));
    EXPECT_EQ(t.Load("c"), std::string(1000, 'c'));
  }
}

// The table's limits count whole entry names: the prefix and the folders
// below the packed one with their separators. The files are read in name
// order, a folder's among them, and the refusal names the file that would
// have passed the limit.
TEST(Archive, ThePackerCountsThePrefixAndFoldersOfEachName) {
  TempDir dir;
  const std::string src = dir / "src";
  dir.Write("src/sub/deeper/y.bin", std::vector<uint8_t>(300, 'y'));
  dir.Write("src/sub/x.bin", "x-bytes");
  dir.Write("src/z.bin", "z");
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"ArcFiles\\sub\\deeper\\y.bin", std::string(300, 'y')},
      {"ArcFiles\\sub\\x.bin", "x-bytes"},
      {"ArcFiles\\z.bin", "z"},
  };
  uint64_t records = 0;
  for (const auto& e : entries) records += kArcRecordHead + e.first.size();
  const uint64_t firstRecord = kArcRecordHead + entries[0].first.size();
  const auto tooLong = [&](uint64_t limit, const std::string& at) {
    return "the names take more than the " + std::to_string(limit) + " bytes an archive's entry table may have (at " +
           src + "/" + at + ")";
  };
  const auto tooMany = [&](uint64_t limit, const std::string& at) {
    return "more than " + std::to_string(limit) + " files, as many as an archive may hold (at " + src + "/" + at + ")";
  };
  const struct {
    const char* what;
    tools::PackLimits limits;
    std::string why;  // "": packed
  } cases[] = {
      {"names of the most bytes", {.tableBytes = records}, ""},
      {"one byte more", {.tableBytes = records - 1}, tooLong(records - 1, "z.bin")},
      {"the first name a byte past", {.tableBytes = firstRecord - 1}, tooLong(firstRecord - 1, "sub/deeper/y.bin")},
      {"as many files as a table may hold", {.entries = 3}, ""},
      {"one file more, in a folder", {.entries = 1}, tooMany(1, "sub/x.bin")},
      {"one file more, after the folders", {.entries = 2}, tooMany(2, "z.bin")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ArcFile> files;
    std::string why;
    EXPECT_EQ(tools::PackFolder(src, "ArcFiles\\", tools::PackMethod::Smaller, &files, {}, &why, c.limits),
              c.why.empty());
    EXPECT_EQ(why, c.why);
    if (!c.why.empty()) {
      EXPECT_TRUE(files.empty());
      continue;
    }
    ASSERT_EQ(files.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(files[i].name, entries[i].first) << i;
    EXPECT_EQ(files[0].method, kArcMethodRle);
    // What the game reads: the table within the limit, the files' bytes back.
    Fixture t;
    t.dir.Write("ArcFiles/a.arc", tools::WriteArchive(files));
    File_DiagCapture diag;
    ASSERT_TRUE(t.Mount());
    EXPECT_NE(diag.Text().find("ファイル数[3]\n"), std::string::npos);
    t.mode = kLoadArchiveOnly;
    for (const auto& e : entries) EXPECT_EQ(t.Load(e.first), e.second) << e.first;
  }
}
