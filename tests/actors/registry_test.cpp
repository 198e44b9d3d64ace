/*
 * Creates the actor classes before each test and checks the list they form: its size, its order,
 * and the names, parameter rows and help texts in their descriptions. Expected Japanese text is
 * written in UTF-8 and goes through Sjis, because the descriptions hold CP932 bytes. Classes are
 * looked up by fixed index, so moving one breaks the name check and can point the row checks at
 * another class.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"
#include "stage/act_base.h"

namespace {

// u8 literals stay UTF-8 whatever the execution charset, so comparing them
// through the converter pins the bytes the CP932 build puts in the classes.
std::string Sjis(const char8_t* s) { return plat::Utf8ToCp932(reinterpret_cast<const char*>(s)); }

// The position is the class index; 13 to 17 here are the numbers the player fixture uses. A list
// that is too long does not compile, but one that is too short leaves null pointers at its end.
const char8_t* const kNames[kActClassCount] = {
    u8"何もしない", u8"移動", u8"回転ＹＰＲ", u8"スクロール変更", u8"チップ連続作成",
    u8"チップ複数作成", u8"チップタイマー作成", u8"モーションテスト", u8"モーションエフェクト",
    u8"ｽﾌﾟﾗｲﾄ描画_標準", u8"サウンド再生", u8"サウンド停止", u8"シーン終了フラグ", u8"自機_00",
    u8"自機_01", u8"自機無敵フラグ", u8"ショット_ファンネル_00", u8"ショット_ファンネル_01",
    u8"ザコ_爆破_00", u8"エフェクト(追従)", u8"ザコ_00(直進)", u8"ザコ_01(直進・消滅)",
    u8"ザコ_02(蛇行)", u8"ザコ_03(蛇行・直進)", u8"ザコ_04(直進・直進・直進)",
    u8"ザコ_05(直進・停止・直進)", u8"ザコ_06(範囲内ランダム直線)", u8"ザコ_07(弧)",
    u8"ザコ_08(一定距離を周り攻撃)", u8"ザコ_09(直進・直進・直進)", u8"ザコ_10(直進・直進・直進)",
    u8"ショット_通常", u8"ショット_狙撃", u8"ショット_狙撃_nWAY弾", u8"ショット_範囲ランダム",
    u8"ショット_扇型ランダム", u8"ショット_放物線", u8"ショット_誘導00(通常)",
    u8"ショット_誘導01(直進・追尾)", u8"ショット_通常nWAY弾", u8"ショット_ワインダー", u8"ボス_01A",
    u8"ｽﾌﾟﾗｲﾄ描画_00", u8"ｽﾌﾟﾗｲﾄ描画_Boss_01", u8"ｽﾌﾟﾗｲﾄ描画_警告_01", u8"BRASSWREN(設定)",
};

class RegistryTest : public ::testing::Test {
 protected:
  // A fatal failure here makes the test framework skip the test body, so no test runs on a list
  // that could not be created.
  void SetUp() override { ASSERT_TRUE(GetActRegistry()->CreateActClasses()); }
  const ActParamDesc* Desc(int i) { return (*GetActClassList())[i]->Desc(); }
};

TEST_F(RegistryTest, FortySixClassesInIndexOrderWithTheirDisplayNames) {
  ActClassList* list = GetActClassList();
  ASSERT_EQ(list->size(), size_t(kActClassCount));
  for (int i = 0; i < kActClassCount; ++i) {
    // Desc reads through this pointer, so the check has to come first and has to end the test.
    ASSERT_NE((*list)[i], nullptr) << i;
    ASSERT_NE(Desc(i), nullptr) << i;
    EXPECT_EQ(Desc(i)->DisplayName, Sjis(kNames[i])) << "class " << i;
    const ActParamDesc* d = Desc(i);
    // Keys, labels and defaults are parallel lists: entry i of each makes up one row, so all three
    // need the same length.
    EXPECT_EQ(d->Keys.size(), d->Labels.size()) << i;
    EXPECT_EQ(d->Keys.size(), d->Defaults.size()) << i;
    for (const std::string& k : d->Keys) {
      // The length check also guarantees that k[0] exists for the next line. A valid key is one of
      // the five letters and three more characters, as in I011.
      ASSERT_EQ(k.size(), 4u) << i;
      EXPECT_NE(std::string("IFSAX").find(k[0]), std::string::npos) << i << " " << k;
    }
  }
  // The literal in the source and the converter agree byte for byte, half-width
  // katakana and circled digits included.
  EXPECT_EQ(std::string("ｽﾌﾟﾗｲﾄ描画_標準"), Sjis(u8"ｽﾌﾟﾗｲﾄ描画_標準"));
  // Half-width katakana take one byte each, six here with the separate voicing mark, while the
  // circled digits below take two each.
  EXPECT_EQ(std::string("\xBD\xCC\xDF\xD7\xB2\xC4"), Sjis(u8"ｽﾌﾟﾗｲﾄ"));
  EXPECT_EQ(std::string("\x87\x40\x87\x49"), Sjis(u8"①⑩"));
}

TEST_F(RegistryTest, SecondCreationReplacesTheObjects) {
  ActClassList* list = GetActClassList();
  // The list is already full from SetUp. A second creation must leave 46 entries and not append to
  // reach 92.
  GetActRegistry()->CreateActClasses();
  EXPECT_EQ(list->size(), size_t(kActClassCount));
  DeleteActClasses(list);
  EXPECT_EQ(list->size(), 0u);
  GetActRegistry()->CreateActClasses();
  EXPECT_EQ(list->size(), size_t(kActClassCount));
}

// A few descriptions pinned row by row: the forms that the binding and the
// conversion depend on (no rows, repeated heading keys, lists, help texts).
TEST_F(RegistryTest, DescriptionsKeepTheirRowsAndHelpTexts) {
  const ActParamDesc* non = Desc(0);
  EXPECT_TRUE(non->Keys.empty());
  EXPECT_EQ(non->HelpText, Sjis(u8"なし"));

  const ActParamDesc* move = Desc(1);
  ASSERT_EQ(move->Keys.size(), 8u);
  EXPECT_EQ(move->Keys[6], "I011");
  EXPECT_EQ(move->Labels[6], Sjis(u8"ﾓｰｼｮﾝID(通常)"));
  EXPECT_EQ(move->Labels[7], "");
  EXPECT_EQ(move->Defaults[6], "-1");

  const ActParamDesc* create01 = Desc(5);
  int headings = 0;
  // The same key stands in five rows, so the rows cannot be kept in a map by key without losing
  // headings.
  for (const std::string& k : create01->Keys) headings += k == "A031";
  EXPECT_EQ(headings, 5);
  EXPECT_EQ(create01->Labels[20], "----- 5 -----");

  const ActParamDesc* boss = Desc(41);
  EXPECT_EQ(boss->HelpText, "");
  bool sabre = false;
  // The row is searched by key, not by position. Its default is a single string with five values
  // separated by commas.
  for (size_t i = 0; i < boss->Keys.size(); ++i)
    if (boss->Keys[i] == "A005") sabre = boss->Defaults[i] == "-1,-1,-1,-1,-1";
  EXPECT_TRUE(sabre);

  const ActParamDesc* seq = Desc(45);
  EXPECT_EQ(seq->Keys.size(), 48u);
  EXPECT_EQ(seq->HelpText, Sjis(u8"【注意】名前は 'BRASSWREN_INFO' にして下さい\n"
                                u8"【注意】このプロセスを起動する前にデータ保存を行って下さい。外部プログラムが起動します"));
  EXPECT_EQ(Desc(13)->HelpText, Sjis(u8"移動範囲 画面中心X0Y0 左-右+上+下-\n①ショット\n②武器切替\n③左右切替\n④スピード切替"));
}

}  // namespace
