/*
 * Runs a File_Manager over a temporary folder and checks what its requests deliver: contents,
 * order, choice of source and the refused cases. A request that cannot be served still comes back
 * as an object that is done, with null data and size 0. The caller frees each request with Delete
 * once it has copied what it needs. The last tests cover the length-prefixed strings that
 * File_ReadString and WriteString exchange.
 */
#include "framework/file_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/archive.h"
#include "tests/framework/file_test_util.h"
#include "tools/lib/archive_writer.h"

using filetest::Bytes;
using filetest::TempDir;

namespace {

std::string Text(const File_Request* r) {
  return r->data ? std::string(reinterpret_cast<const char*>(r->data.get()), r->size) : "<none>";
}

// A manager of its own over a temporary folder.
struct Loose {
  // The manager is given the addresses of mode and index, so it is declared after them and is
  // destroyed before them.
  TempDir dir;
  std::atomic<int32_t> mode{kLoadArchiveThenLoose};
  File_ArcIndex index;
  File_Manager mgr{&mode, &index};
  Loose() { mgr.SetBaseFolder(dir.path()); }
  std::string Load(const std::string& name, int channel = 0) {
    File_Request* r = mgr.RequestSync(channel, name);
    // The text is copied out before Delete, because it lives in the request's own buffer.
    std::string s = Text(r);
    EXPECT_TRUE(r->data ? r->size > 0 || s.empty() : r->size == 0);
    r->Delete();
    return s;
  }
};

}  // namespace

TEST(FileManager, ServesOneChannelInRequestOrderAndMissingFilesAsDoneWithoutData) {
  Loose t;
  std::vector<File_Request*> reqs;
  for (int i = 0; i < 40; ++i) {
    std::string name = std::to_string(i) + ".bin";
    // Every third file is left out (2, 5, 8 and so on). Length and letter vary with i, so swapped
    // results show: 0 and 26 both hold 'a', but 1000 and 1026 of them.
    if (i % 3 != 2) t.dir.Write(name, std::string(1000 + i, char('a' + i % 26)));
    reqs.push_back(t.mgr.Request(1, name));
  }
  // A request is done only after every earlier one on its channel.
  for (int i = 39; i >= 0; --i) {
    // Waiting for request 39 first is the strict case: the 39 before it must already be done,
    // though nobody has waited for them.
    ASSERT_TRUE(File_WaitDone(reqs[i]));
    for (int k = 0; k < i; ++k) EXPECT_TRUE(reqs[k]->IsDone()) << k << " before " << i;
  }
  for (int i = 0; i < 40; ++i) {
    if (i % 3 == 2) {
      EXPECT_EQ(reqs[i]->data, nullptr);
      EXPECT_EQ(reqs[i]->size, 0u);
    } else {
      EXPECT_EQ(Text(reqs[i]), std::string(1000 + i, char('a' + i % 26)));
    }
    reqs[i]->Delete();
  }
}

TEST(FileManager, LoadModesChooseArchiveOrLooseFile) {
  Loose t;
  // both.txt exists in the archive and as a loose file with different text, so the result tells
  // which source was asked first.
  t.dir.Write("ArcFiles/a.arc", tools::WriteArchive({{"both.txt", Bytes("arc-both")},
                                                      {"arc.txt", Bytes("arc-only")}}));
  ASSERT_TRUE(t.index.MountDirectory("ArcFiles\\", t.dir.path()));
  t.dir.Write("both.txt", "loose-both");
  t.dir.Write("loose.txt", "loose-only");
  struct Case {
    int32_t mode;
    const char *both, *arc, *loose;
  } cases[] = {
      {0, "<none>", "<none>", "<none>"},
      {1, "arc-both", "arc-only", "<none>"},
      {2, "arc-both", "arc-only", "loose-only"},
      {3, "loose-both", "<none>", "loose-only"},
      {4, "loose-both", "arc-only", "loose-only"},
      {9, "<none>", "<none>", "<none>"},
  };
  for (const Case& c : cases) {
    t.mgr.SetLoadMode(c.mode);
    EXPECT_EQ(t.Load("both.txt"), c.both) << "mode " << c.mode;
    EXPECT_EQ(t.Load("arc.txt"), c.arc) << "mode " << c.mode;
    EXPECT_EQ(t.Load("loose.txt"), c.loose) << "mode " << c.mode;
  }
}

TEST(FileManager, LooseNamesAreConvertedMatchedWithoutCaseAndKeptInsideTheFolder) {
  Loose t;
  t.mgr.SetLoadMode(kLoadLooseOnly);
  t.dir.Write("ArcFiles/STGData/Texture/Font.PSD", "font");
  t.dir.Write(filetest::U8(u8"ArcFiles/表/ソ.txt"), "kanji");  // 表 and ソ end in byte 0x5C in CP932
  t.dir.Write("empty.bin", "");
  TempDir outside;
  outside.Write("secret.txt", "secret");
  // For an outside folder /tmp/abc this gives ..\abc\secret.txt, which climbs out of the base
  // folder.
  std::string rel = "..\\" + outside.path().substr(outside.path().rfind('/') + 1) + "\\secret.txt";
  struct Case {
    std::string name, want;
  } cases[] = {
      {"ArcFiles\\STGData\\texture\\font.psd", "font"},
      {"arcfiles/stgdata/TEXTURE/FONT.psd", "font"},
      {"ArcFiles\\\x95\x5C\\\x83\x5C.txt", "kanji"},
      {"empty.bin", "<none>"},  // an empty file counts as missing
      {rel, "<none>"},
      {outside.path() + "/secret.txt", "<none>"},
      {"ArcFiles\\STGData", "<none>"},  // a folder is not a file
  };
  // In the third name the 0x5C bytes after 0x95 and 0x83 are halves of characters, while the other
  // backslashes separate folders. Splitting at each 0x5C would miss the file.
  for (const Case& c : cases) EXPECT_EQ(t.Load(c.name), c.want) << c.name;
}

TEST(FileManager, BadChannelsStopsAndLaterRequestsEndDoneWithoutData) {
  Loose t;
  t.dir.Write("x.bin", "x");
  for (int ch : {-1, 4, 100}) {
    File_Request* r = t.mgr.Request(ch, "x.bin");
    EXPECT_TRUE(r->IsDone());
    EXPECT_EQ(r->data, nullptr);
    r->Delete();
  }
  for (int ch = 0; ch < kFileChannels; ++ch) EXPECT_EQ(t.Load("x.bin", ch), "x");
  // A second stop must do no harm. x.bin was loaded just before on each channel, so the missing
  // data below comes from the stop and not from the file.
  t.mgr.StopThreads();
  t.mgr.StopThreads();
  File_Request* r = t.mgr.Request(0, "x.bin");
  EXPECT_TRUE(r->IsDone());
  EXPECT_EQ(r->data, nullptr);
  r->Delete();
}

TEST(FileStrings, ReadStopsTextAtZeroButMovesPastAllBytes) {
  // Four strings, each a 16-bit little-endian length and its bytes: empty, "a\0b", "cd", and one
  // that announces 5 bytes but has 1. The second yields only "a", yet the position moves from 2 to
  // 7.
  const uint8_t bytes[] = {0, 0, 3, 0, 'a', 0, 'b', 2, 0, 'c', 'd', 5, 0, 'x'};
  BoundedReader r(bytes, sizeof bytes);
  std::string s = "junk";
  ASSERT_TRUE(File_ReadString(r, &s));
  EXPECT_EQ(s, "");
  EXPECT_EQ(r.Pos(), 2u);
  ASSERT_TRUE(File_ReadString(r, &s));
  EXPECT_EQ(s, "a");
  EXPECT_EQ(r.Pos(), 7u);
  ASSERT_TRUE(File_ReadString(r, &s));
  EXPECT_EQ(s, "cd");
  EXPECT_FALSE(File_ReadString(r, &s));  // 5 bytes announced, 1 left
  EXPECT_EQ(s, "cd");
}

TEST(FileStrings, WriteStringRefusesLengthsAU16CannotHold) {
  TempDir dir;
  File_Handle h;
  ASSERT_TRUE(h.OpenWrite(dir / "s.bin").IsOpen());
  EXPECT_EQ(h.WriteString("ab"), 4u);
  EXPECT_EQ(h.WriteString(std::string(65535, 'y')), 65537u);
  // 65536 would wrap to 0 in the 16-bit length. The refused string leaves no bytes behind, not
  // even a length, as the file size below confirms.
  EXPECT_EQ(h.WriteString(std::string(65536, 'z')), 0u);
  EXPECT_EQ(h.WriteString(""), 2u);
  h.Close();
  std::vector<uint8_t> got;
  ASSERT_TRUE(plat::ReadWholeFile(dir / "s.bin", got));
  ASSERT_EQ(got.size(), 4u + 65537u + 2u);
  BoundedReader r(got);
  std::string s;
  ASSERT_TRUE(File_ReadString(r, &s) && s == "ab");
  ASSERT_TRUE(File_ReadString(r, &s) && s.size() == 65535u);
  ASSERT_TRUE(File_ReadString(r, &s) && s.empty());
  EXPECT_TRUE(r.AtEnd());
}
