/*
 * Checks how the text parameters of a chara become typed values under the control of its class
 * description. The number and list parsers are tested first, then the lookup of a class by name,
 * and last ConvCharaParam, which combines them: each key of the class takes the value text at the
 * same position, its letter selects the target array and its digits the element. FakeList supplies
 * the classes, and the tests rely on their positions in it.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <string>
#include <vector>

#include "graphics/chara_game_def.h"
#include "stage/act_base.h"
#include "stage/chara_param.h"

namespace {

// A class whose description is whatever the test gives.
class FakeClass : public GameAct_Base {
 public:
  // BuildDesc is called in this body because list_ is set by then and the overrides of this class
  // are in force; during the base constructor neither would hold.
  FakeClass(std::vector<std::string> list, bool describe = true) : list_(std::move(list)) {
    if (describe) BuildDesc();
  }
  void MakeParamList() override { ParamList = list_; }
  bool Action(Chip*) override { return true; }
  bool AfterAction(Chip*) override { return true; }

 private:
  std::vector<std::string> list_;
};

// Positions matter: 0 is also the answer for a name that is not found, 1 is an empty entry, and 2
// and 4 share a name so that only the description tells them apart.
struct FakeList {
  ActClassList list;
  FakeList() {
    list.Classes.push_back(new FakeClass({"zero", "", ""}));
    list.Classes.push_back(nullptr);
    list.Classes.push_back(new FakeClass({"named", "", ""}, false));  // no description
    list.Classes.push_back(new FakeClass(
        {"sizes", "I000", "i", "7", "F002", "f", "2.5", "X000", "", "", "", "help"}));
    list.Classes.push_back(new FakeClass({"named", "A001", "a", "1,2", "A031", "h", "", "A031", "h", "",
                                          "A040", "past", "9", "S001", "s", "text", "", "help"}));
  }
};

TEST(ParseNumbers, AtoiAndAtofRulesInTheCLocale) {
  struct IntCase {
    const char* text;
    int32_t value;
  };
  const IntCase ints[] = {
      {"0.2", 0},          {"12abc", 12},          {"  \t7", 7},        {"-5", -5},
      {"+3", 3},           {"", 0},                {"abc", 0},          {"- 4", 0},
      {"2147483647", INT_MAX}, {"99999999999", INT_MAX}, {"-2147483648", INT_MIN}, {"-99999999999", INT_MIN},
  };
  // Leading blanks are skipped and reading stops at the first character that does not fit, so "-
  // 4" gives 0 because a blank follows the sign. Values out of range are clamped, not wrapped.
  for (const IntCase& c : ints) EXPECT_EQ(ParseIntC(c.text), c.value) << c.text;

  struct FloatCase {
    const char* text;
    float value;
  };
  const FloatCase floats[] = {
      {"-0.5f", -0.5f}, {"30.0", 30.0f},  {"  1.5", 1.5f},      {".5", 0.5f},
      {"3e", 3.0f},     {"2e2x", 200.0f}, {"0x10", 16.0f},      {"abc", 0.0f},
      {"", 0.0f},       {"1e999", FLT_MAX}, {"-1e999", -FLT_MAX}, {"1e-999", 0.0f},
      {"1e39", FLT_MAX},
  };
  // An exponent without digits is dropped, and overflow gives FLT_MAX instead of infinity. 1e39
  // fits a double but not a float, so the limit must hold for the narrower type too.
  for (const FloatCase& c : floats) EXPECT_EQ(ParseFloatC(c.text), c.value) << c.text;
}

TEST(ParseNumbers, IgnoreTheProcessLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  // Copied because a later setlocale call may overwrite the returned string.
  std::string saved = old ? old : "C";
  // This locale writes decimals with a comma, so a parser that followed it would stop at the point
  // in "0.75" and return 0.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  FakeList fake;
  CharaGameDef c;
  c.ClassIndex = 3;
  c.ParamValues = {"12", "0.75", ""};
  ConvCharaParam(&c, &fake.list);
  // Restored before the checks so that later tests do not run under the German locale.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(c.ParamF[2], 0.75f);
  EXPECT_EQ(c.ParamI[0], 12);
}

TEST(SplitIntList, Tokens) {
  struct Case {
    std::string text;
    std::vector<int32_t> list;
  };
  const Case cases[] = {
      {"1,2,3,4,5,6,7,8", {1, 2, 3, 4, 5, 6, 7, 8}},
      {"-1,-1,-1", {-1, -1, -1}},
      {"", {}},
      {"5,,6,", {5, 6}},
      {",1,2,,3", {1, 2, 3}},
      {"a, 4", {0, 4}},
      // A token keeps its first 255 bytes: the digits past them are cut.
      {std::string(254, '0') + "12,3", {1, 3}},
      {std::string(300, '9'), {INT_MAX}},
  };
  for (const Case& c : cases) {
    // The old element shows that the list is replaced, not appended to, even when the text is
    // empty.
    std::vector<int32_t> out = {42};
    // Empty tokens are dropped, but a token without digits counts as 0. In the long case 254 zeros
    // and the 1 fill the 255 bytes, so the 2 is lost and the token reads as 1.
    SplitIntList(c.text, out);
    EXPECT_EQ(out, c.list) << c.text.substr(0, 20);
  }
}

TEST(ClassBinding, SkipsEmptyEntriesAndClassesWithoutDescription) {
  FakeList fake;
  EXPECT_EQ(FindClassIndexByName(&fake.list, "zero"), 0);
  EXPECT_EQ(FindClassIndexByName(&fake.list, "named"), 4);
  EXPECT_EQ(FindClassIndexByName(&fake.list, "sizes"), 3);
  // Case matters, and a miss gives 0, which a caller cannot tell from a real match on the first
  // class.
  EXPECT_EQ(FindClassIndexByName(&fake.list, "Sizes"), 0);
  // The name has six characters including the final zero byte, so the whole length is compared and
  // not just the text before it.
  EXPECT_EQ(FindClassIndexByName(&fake.list, std::string("sizes\0", 6)), 0);
  EXPECT_EQ(FindClassIndexByName(nullptr, "sizes"), 0);
  CharaGameDef c;
  c.ClassName = "named";
  BindCharaClass(&c, &fake.list);
  EXPECT_EQ(c.ClassIndex, 4);
}

TEST(ConvCharaParam, SizesValuesAndRepeats) {
  FakeList fake;
  CharaGameDef c;
  c.ClassIndex = 3;
  c.ParamValues = {" 9x", "-0.5f", ""};
  ASSERT_TRUE(ConvCharaParam(&c, &fake.list));
  EXPECT_EQ(c.ParamI, std::vector<int32_t>{9});
  // The only float key is F002, so the array grows to three elements and the two without a key are
  // 0.
  EXPECT_EQ(c.ParamF, (std::vector<float>{0, 0, -0.5f}));
  EXPECT_EQ(c.ParamS.size(), 1u);

  CharaGameDef d;
  d.ClassIndex = 4;
  d.ParamValues = {"1,2,,3", "7", "8,9", "5", "abc"};
  d.ParamA[7] = {1};  // emptied: not a key of the class
  ASSERT_TRUE(ConvCharaParam(&d, &fake.list));
  // Converting again must give the same result, so values are replaced and never added to those of
  // the first run.
  CharaGameDef first = d;
  ASSERT_TRUE(ConvCharaParam(&d, &fake.list));
  EXPECT_EQ(d.ParamA, first.ParamA);
  EXPECT_EQ(d.ParamI, first.ParamI);
  EXPECT_EQ(d.ParamA[1], (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(d.ParamA[31], (std::vector<int32_t>{8, 9}));  // the last of the repeated keys decides
  EXPECT_TRUE(d.ParamA[7].empty());
  EXPECT_EQ(d.ParamI, std::vector<int32_t>{0});  // no "I" key: one element
  // S001 is the highest string key, which makes two elements with the first left empty.
  EXPECT_EQ(d.ParamS, (std::vector<std::string>{"", "abc"}));

  // A class index without a description converts like a class without keys;
  // fewer value texts than keys read as empty.
  CharaGameDef e;
  e.ClassIndex = 2;
  ASSERT_TRUE(ConvCharaParam(&e, &fake.list));
  EXPECT_EQ(e.ParamF, std::vector<float>{0});
  e.ClassIndex = 3;
  ASSERT_TRUE(ConvCharaParam(&e, &fake.list));
  EXPECT_EQ(e.ParamF.size(), 3u);
  EXPECT_FALSE(ConvCharaParam(nullptr, &fake.list));
}

}  // namespace
