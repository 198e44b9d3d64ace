// The demo builder: indices handed out by registration, layers placed
// against the scenes' skip lists, what each scene loads, the checks, and
// the stage file it writes read back by the game's own loader.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/game_main.h"
#include "tools/lib/demo_builder.h"
#include "tools/lib/demo_data.h"
#include "tools/lib/stg_writer.h"

namespace {

using tools::DemoBuilder;
using tools::DemoChara;
using tools::DemoSkip;

bool Has(const std::vector<int32_t>& v, int32_t x) { return std::find(v.begin(), v.end(), x) != v.end(); }

TEST(DemoBuilder, RegistrationsHandOutIndicesAndMergeEqualEntries) {
  DemoBuilder b;
  // Chara 0 is the game-flow table.
  EXPECT_EQ(b.charaCount(), 1);
  EXPECT_EQ(b.FindChara("BRASSWREN_INFO"), 0);
  EXPECT_EQ(b.Picture("a.psd", {1, 2, 3}, "one"), 0);
  EXPECT_EQ(b.Sprite("a.psd", "two"), 1);
  EXPECT_EQ(b.Picture("a.psd", {9}, "one"), 0);  // same pair, the first file stays
  EXPECT_EQ(b.Sound("s.ogg", {1}), 0);
  EXPECT_EQ(b.Sound("s.ogg", {1}), 0);
  EXPECT_EQ(b.Sound("s.ogg", 5000, 0, -1), 1);  // another definition of the same file
  EXPECT_EQ(b.Motion("m.qmo"), 0);
  EXPECT_EQ(b.Motion("n.qmo"), 1);
  EXPECT_EQ(b.Motion("m.qmo"), 0);
  EXPECT_EQ(b.Chara(DemoChara("x", "移動", {}, {})), 1);
  EXPECT_EQ(b.Chara(DemoChara("y", "移動", {}, {})), 2);
  EXPECT_EQ(b.Scene("first", DemoSkip::None).index(), 0);
  EXPECT_EQ(b.Scene("second", DemoSkip::Stage1).index(), 1);
  b.Flow("I002", 7);
  b.Flow("I002", 8);
  EXPECT_EQ(b.FlowInt("I002"), 8);
  EXPECT_EQ(b.FlowInt("I003"), -1);
}

// Actor layers avoid the game's skip list of the scene; scenery layers take
// its indices while it has free ones; the gaps are written as empty layers.
TEST(DemoBuilder, LayersFollowTheSkipLists) {
  const auto lists = Game_Main::DefaultSkipLayerLists();
  for (DemoSkip skip : {DemoSkip::Title, DemoSkip::Stage1, DemoSkip::Stage2, DemoSkip::Stage3, DemoSkip::Opening}) {
    DemoBuilder b;
    tools::DemoScene& s = b.Scene("s", skip);
    const std::vector<int32_t>& list = lists[size_t(skip)];
    EXPECT_EQ(s.skipList(), list);
    for (int i = 0; i < 4; ++i) {
      tools::DemoLayer& actors = s.Actors("actors");
      tools::DemoLayer& scenery = s.Scenery("scenery");
      EXPECT_FALSE(Has(list, s.LayerIndex(actors))) << int(skip);
      if (size_t(i) < list.size()) {
        EXPECT_TRUE(Has(list, s.LayerIndex(scenery))) << int(skip);
      }
    }
  }
  DemoBuilder b;
  tools::DemoScene& title = b.Scene("title", DemoSkip::Title);
  EXPECT_EQ(title.LayerIndex(title.Actors("a")), 1);
  EXPECT_EQ(title.LayerIndex(title.Actors("b")), 2);
  EXPECT_EQ(title.LayerIndex(title.Actors("c")), 6);
  EXPECT_EQ(title.LayerIndex(title.Scenery("d")), 0);
  EXPECT_EQ(title.LayerIndex(title.Scenery("e")), 3);
}

// Backdrop layers come in the order made, before every actor layer made
// after them, whatever the skip list leaves free: the chips draw back to
// front. They take skip-list indices while the list has free ones there.
TEST(DemoBuilder, BackdropLayersComeInOrderBeforeLaterActors) {
  for (DemoSkip skip : {DemoSkip::Title, DemoSkip::Stage1, DemoSkip::Stage2, DemoSkip::Stage3, DemoSkip::Opening}) {
    SCOPED_TRACE(int(skip));
    DemoBuilder b;
    tools::DemoScene& s = b.Scene("s", skip);
    std::vector<int32_t> back;
    for (const char* name : {"sky", "stars", "clouds"}) back.push_back(s.LayerIndex(s.Backdrop(name)));
    const int32_t ship = s.LayerIndex(s.Actors("ship")), waves = s.LayerIndex(s.Actors("waves"));
    for (size_t i = 0; i < back.size(); ++i) {
      if (i > 0) {
        EXPECT_LT(back[i - 1], back[i]);
      }
      EXPECT_LT(back[i], ship);
      EXPECT_LT(back[i], waves);
    }
    EXPECT_FALSE(Has(s.skipList(), ship));
    EXPECT_FALSE(Has(s.skipList(), waves));
    EXPECT_EQ(s.LayerIndex(*s.Find("sky")), back[0]);
    EXPECT_EQ(s.Find("none"), nullptr);
  }
  DemoBuilder b;
  tools::DemoScene& opening = b.Scene("opening", DemoSkip::Opening);  // skips 3, 4, 5, 7 to 10, ...
  EXPECT_EQ(opening.LayerIndex(opening.Actors("early")), 0);
  EXPECT_EQ(opening.LayerIndex(opening.Backdrop("sky")), 3);
  EXPECT_EQ(opening.LayerIndex(opening.Backdrop("stars")), 4);
  EXPECT_EQ(opening.LayerIndex(opening.Actors("fleet")), 6);
  EXPECT_EQ(opening.LayerIndex(opening.Backdrop("clouds")), 5);
  EXPECT_EQ(opening.LayerIndex(opening.Actors("raid")), 11);
}

// A kept backdrop layer (the sky) is in no skip list of the game, whatever
// the scene's, and comes before the backdrop and actor layers made after
// it, which still take the scene's skip-list indices and avoid them: the
// simpler backdrop leaves the stars and clouds out and draws the sky first.
TEST(DemoBuilder, KeptBackdropIsInNoSkipListAndComesFirst) {
  const auto lists = Game_Main::DefaultSkipLayerLists();
  for (DemoSkip skip :
       {DemoSkip::None, DemoSkip::Title, DemoSkip::Stage1, DemoSkip::Stage2, DemoSkip::Stage3, DemoSkip::Opening}) {
    SCOPED_TRACE(int(skip));
    DemoBuilder b;
    tools::DemoScene& s = b.Scene("s", skip);
    const int32_t sky = s.LayerIndex(s.KeptBackdrop("sky"));
    for (const auto& list : lists) EXPECT_FALSE(Has(list, sky));
    const int32_t stars = s.LayerIndex(s.Backdrop("stars")), clouds = s.LayerIndex(s.Backdrop("clouds"));
    const int32_t ship = s.LayerIndex(s.Actors("ship"));
    EXPECT_LT(sky, stars);
    EXPECT_LT(stars, clouds);
    EXPECT_LT(clouds, ship);
    if (!s.skipList().empty()) {
      EXPECT_TRUE(Has(s.skipList(), stars));
      EXPECT_TRUE(Has(s.skipList(), clouds));
    }
    EXPECT_FALSE(Has(s.skipList(), ship));
  }
  DemoBuilder b;
  tools::DemoScene& opening = b.Scene("opening", DemoSkip::Opening);  // skips 3, 4, 5, 7 to 10, ...
  EXPECT_EQ(opening.LayerIndex(opening.KeptBackdrop("sky")), 1);  // 0 is in the title's list
  EXPECT_EQ(opening.LayerIndex(opening.Backdrop("stars")), 3);
  EXPECT_EQ(opening.LayerIndex(opening.Backdrop("clouds")), 4);
  EXPECT_EQ(opening.LayerIndex(opening.Actors("fleet")), 6);
}

TEST(DemoBuilder, SceneLoadsCloseOverWhatCharasCreate) {
  DemoBuilder b;
  b.ModelFile("m.qob", {1});
  const int32_t pic = b.Picture("p.psd", {1}, "l");
  const int32_t motion = b.Motion("m.qmo");
  const int32_t burst = b.Chara(DemoChara("burst", "何もしない", {"m.qob"}, {}), {{}, {pic}, {}});
  const int32_t shot = b.Chara(DemoChara("shot", "何もしない", {"m.qob"}, {}), {{burst}, {}, {motion}});
  const int32_t gun = b.Chara(DemoChara("gun", "何もしない", {"m.qob"}, {}), {{shot}, {}, {}});
  const int32_t alone = b.Chara(DemoChara("alone", "何もしない", {"m.qob"}, {}));
  tools::DemoScene& s = b.Scene("s", DemoSkip::None);
  s.Actors("a").Place(gun, tools::DemoAt(0, 0));
  tools::DemoNeeds loads = b.SceneLoads(s.index());
  EXPECT_EQ(loads.charas, (std::vector<int32_t>{burst, shot, gun}));
  EXPECT_EQ(loads.sprites, (std::vector<int32_t>{pic}));
  EXPECT_EQ(loads.motions, (std::vector<int32_t>{motion}));
  s.Needs({{alone}, {}, {}});
  EXPECT_TRUE(Has(b.SceneLoads(s.index()).charas, alone));
}

TEST(DemoBuilder, CheckNamesTheFirstBrokenReference) {
  struct Case {
    const char* what;
    void (*make)(DemoBuilder&);
    const char* error;
  };
  const Case cases[] = {
      {"model", [](DemoBuilder& b) { b.Chara(DemoChara("c", "移動", {"none.qob"}, {})); }, "no model none.qob"},
      {"image", [](DemoBuilder& b) { b.Sprite("none.psd", "l"); }, "none.psd"},
      {"sound", [](DemoBuilder& b) { b.Sound("none.ogg"); }, "none.ogg"},
      {"motion", [](DemoBuilder& b) { b.Motion("none.qmo"); }, "none.qmo"},
      {"twice", [](DemoBuilder& b) {
         b.Texture("t.psd", {1});
         b.Texture("t.psd", {2});
       }, "t.psd"},
      {"chip", [](DemoBuilder& b) { b.Scene("s", DemoSkip::None).Actors("a").Place(9, tools::DemoAt(0, 0)); },
       "missing chara"},
      {"needs", [](DemoBuilder& b) { b.Chara(DemoChara("c", "移動", {}, {}), {{}, {4}, {}}); }, "missing sprite"},
      // The game matches keys as text: these would be values nothing reads.
      {"flow key of four digits", [](DemoBuilder& b) { b.Flow("I0010", 1); }, "entry I0010"},
      {"flow key past the table", [](DemoBuilder& b) { b.Flow("I035", 1); }, "entry I035"},
      {"flow float past the table", [](DemoBuilder& b) { b.FlowFloat("F006", 1.0f); }, "entry F006"},
      {"chara key", [](DemoBuilder& b) { b.Chara(DemoChara("c", "移動", {}, {{"F0001", "1"}})); }, "key F0001"},
  };
  for (const Case& c : cases) {
    DemoBuilder b;
    c.make(b);
    std::string error;
    EXPECT_FALSE(b.Check(&error)) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
  DemoBuilder ok;
  std::string error;
  EXPECT_TRUE(ok.Check(&error)) << error;
}

// The whole demo builds, checks, and its files come out the same twice.
TEST(DemoBuilder, DemoIsCompleteAndDeterministic) {
  tools::DemoBuilder b;
  tools::DemoIds ids;
  std::string error;
  ASSERT_TRUE(tools::BuildDemo(&b, {}, &ids, &error)) << error;
  EXPECT_GE(ids.titleScene, 0);
  EXPECT_GE(ids.openingScene, 0);
  EXPECT_EQ(b.FlowInt("I001"), ids.titleScene);
  std::vector<tools::ArcFile> a, c;
  ASSERT_TRUE(tools::MakeDemoFiles(&a, &error)) << error;
  ASSERT_TRUE(tools::MakeDemoFiles(&c, &error)) << error;
  ASSERT_EQ(a.size(), c.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].name, c[i].name);
    EXPECT_TRUE(a[i].data == c[i].data) << a[i].name;
  }
}

}  // namespace
