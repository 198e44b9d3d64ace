#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/error_box.h"
#include "framework/file_util.h"
#include "platform/msgbox.h"
#include "file_test_util.h"

namespace {

class DebugRecorder final : public plat::DebugSink {
 public:
  void Write(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

TEST(ErrorBox, CaptionAndCutThatNeverSplitsACharacter) {
  plat::RecordingMsgBoxSink sink;
  plat::SetMsgBoxSink(&sink);
  // Data is an argument, never the format: its % stays as it is.
  ErrorBox("0107: 該当するテクスチャがありません。'%s'", "a%sb%n.psd");
  // 1022 ASCII bytes, then a two-byte character across the 1023-byte cut.
  std::string head(1022, 'x');
  ErrorBox("%s%s", head.c_str(), "初");
  // The same length with the character wholly inside.
  std::string head2(1021, 'x');
  ErrorBox("%s%s", head2.c_str(), "初初");
  // A trail byte in the lead range ("亜" = 88 9F) ends the text whole: only
  // reading from the start tells a lead byte from a trail byte.
  std::string head3(1021, 'x');
  ErrorBox("%s%s", head3.c_str(), "亜亜");
  plat::SetMsgBoxSink(nullptr);

  auto e = sink.Entries();
  ASSERT_EQ(e.size(), 4u);
  for (auto& x : e) {
    EXPECT_EQ(x.caption, "Error!!");
    EXPECT_EQ(x.kind, plat::MsgBoxKind::Ok);
  }
  EXPECT_EQ(e[0].text, std::string("0107: 該当するテクスチャがありません。'a%sb%n.psd'"));
  EXPECT_EQ(e[1].text, head);              // the lone lead byte is dropped
  EXPECT_EQ(e[2].text, head2 + "初");      // 1023 bytes, whole characters
  EXPECT_EQ(e[3].text, head3 + "亜");
}

TEST(DebugPrint, FormatsIntoOneLine) {
  DebugRecorder rec;
  plat::SetDebugSink(&rec);
  DebugPrint("%d:%s", 42, "%d");
  std::string big(2000, 'y');
  DebugPrint("%s", big.c_str());
  plat::SetDebugSink(nullptr);
  ASSERT_EQ(rec.lines.size(), 2u);
  EXPECT_EQ(rec.lines[0], "42:%d");
  EXPECT_EQ(rec.lines[1], std::string(1023, 'y'));
}

TEST(GetFileList, SkipsDotEntriesByNameAndPlainFoldersSorted) {
  filetest::TempDir dir;
  ASSERT_TRUE(dir.Write("b.stg", "1"));
  ASSERT_TRUE(dir.Write("a.stg", "2"));
  ASSERT_TRUE(dir.Write("plain/x", "3"));
  ASSERT_TRUE(dir.Write(".hidden/x", "4"));
  ASSERT_TRUE(dir.Write("locked/x", "5"));
  ASSERT_EQ(chmod((dir / "locked").c_str(), 0555), 0);
  ASSERT_TRUE(dir.Write("Mixed/Stg/c.stg", "6"));

  std::vector<std::string> names;
  ASSERT_TRUE(GetFileList(dir.path() + "\\", &names));
  // A hidden or read-only folder is listed, a plain one is not.
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "a.stg", "b.stg", "locked"}));

  // The folder as the data spells it, in another case.
  names.clear();
  ASSERT_TRUE(GetFileList(dir.path() + "\\mixed\\STG\\", &names));
  EXPECT_EQ(names, (std::vector<std::string>{"c.stg"}));

  // A missing folder: false, the list untouched.
  names = {"keep"};
  EXPECT_FALSE(GetFileList(dir.path() + "\\nothere\\", &names));
  EXPECT_EQ(names, (std::vector<std::string>{"keep"}));
  chmod((dir / "locked").c_str(), 0755);
}

}  // namespace
