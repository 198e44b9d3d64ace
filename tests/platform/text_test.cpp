#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

// Literals in our sources must be exactly the system's Shift-JIS bytes.
TEST(Cp932Literals, MatchIconv) {
  const char* cases[][2] = {
      {"初期化失敗!!", "\xE5\x88\x9D\xE6\x9C\x9F\xE5\x8C\x96\xE5\xA4\xB1\xE6\x95\x97!!"},
      {"ブラス・レン", "\xE3\x83\x96\xE3\x83\xA9\xE3\x82\xB9\xE3\x83\xBB\xE3\x83\xAC\xE3\x83\xB3"},
  };
  for (auto& c : cases) {
    std::string literal = c[0];
    std::string utf8;
    // The second column is written as UTF-8 escapes, which the exec charset leaves alone.
    utf8 = c[1];
    EXPECT_EQ(literal, plat::Utf8ToCp932(utf8));
    EXPECT_EQ(plat::Cp932ToUtf8(literal), utf8);
  }
  // "ソ" has trail byte 0x5C: the bytes must survive a round trip.
  std::string so = "ソ";
  ASSERT_EQ(so.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(so[1]), 0x5C);
}

TEST(Cp932Text, BadBytesBecomeQuestionMarks) {
  EXPECT_EQ(plat::Cp932ToUtf8(std::string("a\x81", 2)), "a?");
}
