/*
 * Checks how a flat list of strings becomes a parameter description: a name, then key, label and
 * default triples, then an empty key and the help text. A list that stops early gives null instead
 * of a partial result.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "stage/act_base.h"

namespace {

using List = std::vector<std::string>;

TEST(ParseParamDesc, EdgeCases) {
  struct Case {
    const char* what;
    List list;
    bool parsed;
    size_t keys;
  };
  // An empty string ends the triples only where a key is due. In the third case the two after X000
  // are its label and default, and the next one ends the list.
  const Case cases[] = {
      {"name, empty key, help", {"N", "", "H"}, true, 0},
      {"one triple", {"N", "I000", "L", "0", "", "H"}, true, 1},
      {"empty label is a value", {"N", "X000", "", "", "", "H"}, true, 1},
      {"ends in the default state", {"N", "I000", "L"}, false, 0},
      {"ends before the help text", {"N", "I000", "L", "0", ""}, false, 0},
      {"nothing at all", {}, false, 0},
      {"strings after the help are ignored", {"N", "", "H", "I000", "x"}, true, 0},
  };
  for (const Case& c : cases) {
    std::unique_ptr<ActParamDesc> d(ParseParamDesc(c.list));
    // The result is owned by the caller, hence the unique_ptr.
    ASSERT_EQ(d != nullptr, c.parsed) << c.what;
    if (!d) continue;
    EXPECT_EQ(d->DisplayName, "N") << c.what;
    EXPECT_EQ(d->HelpText, "H") << c.what;
    EXPECT_EQ(d->Keys.size(), c.keys) << c.what;
    EXPECT_EQ(d->Labels.size(), c.keys) << c.what;
    EXPECT_EQ(d->Defaults.size(), c.keys) << c.what;
  }
  std::unique_ptr<ActParamDesc> d(ParseParamDesc({"N", "X000", "", "", "F002", "L", "0.5", "", "H"}));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Keys, (List{"X000", "F002"}));
  EXPECT_EQ(d->Labels, (List{"", "L"}));
  EXPECT_EQ(d->Defaults, (List{"", "0.5"}));
}

}  // namespace
