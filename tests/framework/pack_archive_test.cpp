// pack_archive run as the program it is: its lines and exit status for each
// kind of folder, and the archive it wrote read back by the game's reader.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "framework/archive.h"
#include "framework/file_manager.h"
#include "support/proc.h"
#include "tests/framework/file_test_util.h"

namespace {

const char* const kPacker = BW_BINARY_DIR "/tools/pack_archive";

// n bytes of which no two in a row are the same: run-length packed they grow
// by a byte in 127.
void WriteNoRuns(const std::string& path, uint64_t n) {
  std::vector<char> chunk(1 << 20);
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = char(i * 7 % 251);
  std::ofstream out(path, std::ios::binary);
  for (uint64_t left = n; left > 0;) {
    const size_t take = size_t(std::min<uint64_t>(left, chunk.size()));
    out.write(chunk.data(), std::streamsize(take));
    left -= take;
  }
  ASSERT_TRUE(out.good()) << path;
}

}  // namespace

// Each row packs a folder of its own into an archive beside it, written as
// {folder} and {out} in the lines expected.
//  - stored, run-length and the smaller of the two, on the same files;
//  - a prefix outside ASCII, given in UTF-8 as a shell gives it: the
//    entries carry it in CP932, as the game names them (a trail byte of
//    "ソ" is '\');
//  - --rle with a file of 255 MiB without runs: packed it would pass the
//    entry size (256 MiB), so it is stored, with its line;
//  - refused: a file of one byte past the entry size (a hole), and
//    names past the table's bytes (513 files whose names carry a prefix of
//    128 KiB, nearly the longest argument a program may take): exit status
//    1, no archive written;
//  - no folder: the usage, exit status 2.
// What was written is mounted and read as the game reads it.
TEST(PackArchive, TheProgramsLinesStatusAndArchiveForEachKindOfFolder) {
  enum class Folder { None, Mixed, OneHuge, PastTheEntrySize, PastTheTableBytes };
  const std::string noise = [] {
    std::string s(3000, ' ');
    for (size_t i = 0; i < s.size(); ++i) s[i] = char(i * 7 % 251);
    return s;
  }();
  const std::string longPrefix = std::string(131000, 'p') + "\\";
  const uint64_t longNames = kArcMaxTableBytes / (kArcRecordHead + longPrefix.size() + 4) + 1;  // names "fNNN"
  ASSERT_LT(longNames, 1000u);
  const std::string usage = "usage: pack_archive [--stored | --rle] [--prefix NAME] FOLDER OUT\n";
  const struct {
    const char* what;
    std::vector<std::string> options;
    Folder folder;
    int status;
    std::string lines;
    std::vector<uint8_t> methods;  // of the entries, in name order
    std::string prefix = "";       // of the entries' names, in CP932
  } cases[] = {
      {"--stored", {"--stored", "--prefix", "ArcFiles\\"}, Folder::Mixed, 0, "{out}: 3 entries\n", {0, 0, 0},
       "ArcFiles\\"},
      {"--rle", {"--rle", "--prefix", "ArcFiles\\"}, Folder::Mixed, 0, "{out}: 3 entries\n", {'R', 'R', 'R'},
       "ArcFiles\\"},
      {"the smaller", {"--prefix", "ArcFiles\\"}, Folder::Mixed, 0, "{out}: 3 entries\n", {'R', 0, 0}, "ArcFiles\\"},
      {"a prefix outside ASCII", {"--prefix", filetest::U8(u8"ArcFiles\\ソフト\\")}, Folder::Mixed, 0,
       "{out}: 3 entries\n", {'R', 0, 0}, "ArcFiles\\\x83\x5C\x83\x74\x83\x67\\"},  // ソフト
      {"--rle, a file that packed would pass the entry size", {"--rle", "--prefix", "ArcFiles\\"}, Folder::OneHuge, 0,
       "ArcFiles\\big.bin: stored unpacked (packed it would pass 268435456 bytes)\n{out}: 2 entries\n", {'R', 0},
       "ArcFiles\\"},
      {"a file past the entry size", {"--rle"}, Folder::PastTheEntrySize, 1,
       "{folder}/huge.bin: larger than 268435456 bytes, not read\n"  // the file reader's own line
       "pack_archive: cannot pack {folder}: {folder}/huge.bin cannot be read or is larger than 268435456 bytes\n",
       {}},
      {"names past the table's bytes", {"--prefix", longPrefix}, Folder::PastTheTableBytes, 1,
       "pack_archive: cannot pack {folder}: the names take more than the 67108864 bytes an archive's entry table "
       "may have (at {folder}/f" + std::to_string(longNames - 1) + ")\n",
       {}},
      {"a prefix CP932 cannot spell", {"--prefix", filetest::U8(u8"ArcFiles\\\U0001F600\\")}, Folder::Mixed, 1,
       filetest::U8(u8"pack_archive: the prefix ArcFiles\\\U0001F600\\ has no CP932 spelling\n"), {}},
      {"no folder", {"--stored"}, Folder::None, 2, usage, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
#if defined(__SANITIZE_THREAD__)
    // Minutes of one thread's byte loop under TSan, and no thread to race:
    // Archive.ThePackerKeepsToTheLimitsTheGameReads holds the same rule
    // there, on a limit of its own.
    if (c.folder == Folder::OneHuge) continue;
#endif
    filetest::TempDir dir;
    const std::string folder = dir / "src", out = dir / "out.arc";
    // name -> bytes of the files packed, in name order.
    std::vector<std::pair<std::string, std::string>> files;
    switch (c.folder) {
      case Folder::None: break;
      case Folder::Mixed:
        files = {{"runs.bin", std::string(5000, 'a')}, {"sub/noise.bin", noise}, {"sub/z.txt", "zz"}};
        break;
      case Folder::OneHuge:
        // 255 MiB pack to 257 MiB.
        files = {{"a.bin", std::string(400, 'a')}};
        ASSERT_TRUE(dir.Write("src/big.bin", std::vector<uint8_t>{}));
        WriteNoRuns(folder + "/big.bin", kArcMaxEntrySize - (1 << 20));
        break;
      case Folder::PastTheEntrySize: {
        ASSERT_TRUE(dir.Write("src/huge.bin", std::vector<uint8_t>{}));
        ASSERT_EQ(::truncate((folder + "/huge.bin").c_str(), off_t(kArcMaxEntrySize) + 1), 0);
        break;
      }
      case Folder::PastTheTableBytes:
        for (uint64_t i = 0; i < longNames; ++i) {
          char name[16];
          std::snprintf(name, sizeof name, "f%03u", unsigned(i));
          files.push_back({name, ""});
        }
        break;
    }
    for (const auto& [name, bytes] : files) ASSERT_TRUE(dir.Write("src/" + name, bytes));
    if (c.folder == Folder::OneHuge) files.push_back({"big.bin", bwtest::ReadText(folder + "/big.bin")});

    std::vector<std::string> argv = {kPacker};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    if (c.folder != Folder::None) argv.insert(argv.end(), {folder, out});
    bwtest::Process packer;
    ASSERT_TRUE(packer.Start(argv, {}, dir.path(), dir / "pack.log"));
    ASSERT_EQ(packer.Wait(bwtest::kHangMs), c.status) << bwtest::ReadText(dir / "pack.log");
    std::string want = c.lines;
    for (const auto& [word, path] : {std::pair<std::string, std::string>{"{folder}", folder}, {"{out}", out}})
      for (size_t at = 0; (at = want.find(word, at)) != std::string::npos; at += path.size())
        want.replace(at, word.size(), path);
    EXPECT_EQ(bwtest::ReadText(dir / "pack.log"), want);
    EXPECT_EQ(::access(out.c_str(), F_OK) == 0, c.status == 0);
    if (c.status != 0) continue;

    // The game's reader: the archive mounts, and each name gives its file's bytes.
    File_ArcIndex index;
    ASSERT_TRUE(index.MountArchive(out));
    EXPECT_EQ(index.Count(), files.size());
    std::atomic<int32_t> mode{kLoadArchiveOnly};
    File_Manager mgr{&mode, &index};
    mgr.SetBaseFolder(dir.path());  // no loose file there to fall back on
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), c.methods.size());
    for (size_t i = 0; i < files.size(); ++i) {
      std::string name = c.prefix + files[i].first;
      std::replace(name.begin(), name.end(), '/', '\\');
      SCOPED_TRACE(name);
      const File_ArcEntry* e = index.Find(name);
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->method, c.methods[i]);
      File_Request* r = mgr.RequestSync(0, name);
      ASSERT_NE(r->data, nullptr) << r->error;
      EXPECT_TRUE(r->size == files[i].second.size() &&
                  std::memcmp(r->data.get(), files[i].second.data(), r->size) == 0);
      r->Delete();
    }
  }
}
