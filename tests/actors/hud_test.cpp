#include <cmath>

#include "hud_fixture.h"

namespace {

class HudTest : public HudFixture {};

// Sprite ids of a panel chara: speed 100-102, shield frame 103, gauge
// 10.., score font 200.., lives font 300.., weapon pairs 400-409.
Params PanelIds(const char* gauge = "10,11,12,13,14,15,16,17") {
  Params p{{"I000", "100"}, {"I001", "101"}, {"I002", "102"}, {"I003", "103"},
           {"A001", gauge}, {"I014", "200"}, {"I016", "300"}};
  for (int i = 0; i < 10; ++i) {
    char key[8];
    std::snprintf(key, sizeof key, "I%03d", 4 + i);
    p[key] = std::to_string(400 + i);
  }
  return p;
}

TEST_F(HudTest, PanelDrawsSpeedShieldScoreLivesAndWeapons) {
  struct Case {
    int32_t speed, shield, score, lives, weapon;
    const char* gauge;
    std::vector<int32_t> ids;
  };
  const Case cases[] = {
      // Shield above five draws five; lives above nine show 9; laser selected.
      {0, 7, 5, 12, 2, "10,11,12,13,14,15,16,17",
       {100, 101, 103, 10, 11, 12, 13, 14, 205, 309, 400, 402, 405, 406, 408}},
      // No shield; lives below zero show 0; high speed; the attacker selected.
      {1, 0, 0, -1, 4, "10,11,12,13,14,15,16,17",
       {100, 102, 103, 200, 300, 400, 402, 404, 406, 409}},
      // A gauge list shorter than the shield: its ids only; no weapon matches.
      {0, 5, -7, 3, 9, "10,11", {100, 101, 103, 10, 11, 211, 207, 303, 400, 402, 404, 406, 408}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.shield);
    ClearScene();
    Place(MakeChara(kPanel, PanelIds(k.gauge)));
    Start();
    record.SpeedMode = k.speed;
    record.Shield = k.shield;
    record.Score = k.score;
    record.Lives = k.lives;
    record.Weapon = k.weapon;
    Step();
    EXPECT_EQ(RequestIds(), k.ids);
    for (const ReqSprite& r : Requests()) {
      EXPECT_EQ(r.colour, 0xFFFFFFFFu);
      EXPECT_EQ(r.z, 0.0f);
      EXPECT_EQ(r.y, 0.0f);
      EXPECT_EQ(r.scaleX, 1.0f);
      EXPECT_EQ(r.scaleY, 1.0f);
      EXPECT_EQ(r.layerOffset, 1);
      EXPECT_EQ(r.posOnly, 0);
    }
  }
}

TEST_F(HudTest, ScoreIsRightAlignedOnTheFontLayersAndUnsetFontsDrawNothing) {
  Place(MakeChara(kPanel, {{"I014", "200"}, {"A001", "10"}}));
  Start();
  record.Score = 1234560;
  record.Shield = 0;
  Step();
  std::vector<std::pair<int32_t, float>> digits;
  for (const ReqSprite& r : Requests())
    if (r.id >= 200) digits.push_back({r.id, r.x});
  const std::vector<std::pair<int32_t, float>> want = {
      {201, -72.0f}, {202, -60.0f}, {203, -48.0f}, {204, -36.0f},
      {205, -24.0f}, {206, -12.0f}, {200, 0.0f}};
  EXPECT_EQ(digits, want);
  // Lives font "I016" is -1: no glyphs for it at all (they would be sprites
  // -1..10 otherwise); the other ten -1 sprites are still queued, and skipped
  // when drawn.
  int32_t unset = 0;
  for (const ReqSprite& r : Requests()) {
    EXPECT_FALSE(r.id >= 0 && r.id < 200) << r.id;
    unset += r.id == -1;
  }
  EXPECT_EQ(unset, 8);  // speed frame and mode, shield frame, five weapon frames
}

// A boss stand-in whose form and hit points the test sets, and its gauge.
class BossGaugeTest : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    boss = Place(MakeChara(kNon));
    Start();
    gauge = Class(kBossGauge)
                ->CreateChip(MakeChara(kBossGauge, {{"I000", "1"}, {"I001", "2"}, {"I002", "3"}}),
                             boss, At(0, 0));
    boss->BossForm = 1;
    boss->BossGaugeA = 600;
    boss->BossGaugeB = 400;
    boss->HitPoints = 600;
  }

  struct Drawn {
    std::vector<int32_t> ids;
    uint32_t frameAlpha = 0;
    float scale0 = -1, scale1 = -1;
  };
  Drawn Frame() {
    Step();
    Drawn d;
    for (const ReqSprite& r : Requests()) {
      d.ids.push_back(r.id);
      EXPECT_EQ(r.scaleY, 1.0f);
      if (r.id == 1) d.frameAlpha = r.colour >> 24;
      if (r.id != 1) EXPECT_EQ(r.colour, 0xFFFFFFFFu);
      if (r.id == 2) d.scale0 = r.scaleX;
      if (r.id == 3) d.scale1 = r.scaleX;
    }
    return d;
  }
  // Frames until the gauge leaves `state`, checking each frame's ids.
  int Run(int32_t state, const std::vector<int32_t>& ids, std::vector<Drawn>* seen = nullptr) {
    int n = 0;
    while (gauge->State == state && n < 1000) {
      Drawn d = Frame();
      EXPECT_EQ(d.ids, ids) << "state " << state << " frame " << n;
      if (seen) seen->push_back(d);
      ++n;
    }
    return n;
  }

  Chip* boss = nullptr;
  Chip* gauge = nullptr;
};

TEST_F(BossGaugeTest, FillsInFollowsBothFormsAndFadesAway) {
  EXPECT_EQ(gauge->State, 0);
  EXPECT_TRUE(Frame().ids.empty());  // set-up frame draws nothing
  std::vector<Drawn> fade;
  EXPECT_EQ(Run(1, {1}, &fade), 52);
  for (size_t i = 0; i < fade.size(); ++i) EXPECT_EQ(fade[i].frameAlpha, 5 * i);
  std::vector<Drawn> fill0;
  const int n0 = Run(2, {1, 2}, &fill0);
  EXPECT_GE(n0, 50);
  EXPECT_LE(n0, 51);
  EXPECT_EQ(fill0.front().scale0, 0.0f);
  EXPECT_NEAR(fill0[25].scale0, 0.5f, 1e-4f);
  std::vector<Drawn> fill1;
  const int n1 = Run(3, {1, 2, 3}, &fill1);
  EXPECT_GE(n1, 100);
  EXPECT_LE(n1, 101);
  EXPECT_EQ(fill1.front().scale0, 1.0f);
  EXPECT_NEAR(fill1[50].scale1, 0.5f, 1e-4f);

  // First form: gauge 1 shows its hit points over a full gauge 0.
  boss->HitPoints = 150;
  Drawn d = Frame();
  EXPECT_EQ(d.ids, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(d.scale0, 1.0f);
  EXPECT_EQ(d.scale1, 0.25f);
  // Second form: gauge 1 goes in the frame the form is seen, then gauge 0
  // shows the second form's share.
  boss->BossForm = 2;
  boss->HitPoints = 400;
  EXPECT_EQ(Frame().ids, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(gauge->State, 5);
  boss->HitPoints = 100;
  d = Frame();
  EXPECT_EQ(d.ids, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(d.scale0, 0.25f);
  boss->HitPoints = 0;
  EXPECT_EQ(Frame().ids, (std::vector<int32_t>{1}));
  std::vector<Drawn> out;
  EXPECT_EQ(Run(6, {1}, &out), 51);
  EXPECT_EQ(out.front().frameAlpha, 255u);
  EXPECT_EQ(out.back().frameAlpha, 5u);
  EXPECT_TRUE(gauge->Alive);
  EXPECT_TRUE(Frame().ids.empty());  // state 7: gone
  EXPECT_FALSE(gauge->Alive);
}

TEST_F(BossGaugeTest, AGoneBossOrAnEmptyFullGaugeNeverGivesAnEndlessScale) {
  while (gauge->State < 4) Frame();
  // No full amount for the first form: an empty gauge, not infinity.
  boss->BossGaugeA = 0;
  Drawn d = Frame();
  EXPECT_EQ(d.scale1, 0.0f);
  EXPECT_TRUE(std::isfinite(d.scale1));
  // The boss leaves the list: the gauge stops reading it and fades away.
  boss->Alive = 0;
  EXPECT_EQ(Frame().ids, (std::vector<int32_t>{1}));
  EXPECT_EQ(Frame().ids, (std::vector<int32_t>{1}));
  EXPECT_EQ(gauge->State, 6);
  int n = 0;
  while (gauge->Alive && n++ < 100) Frame();
  EXPECT_FALSE(gauge->Alive);
}

TEST_F(HudTest, WarningBannerShowsFourTimesThenDies) {
  Chip* chip = Place(MakeChara(kWarning, {{"I000", "50"}, {"I001", "51"}, {"I002", "52"}}));
  Start();
  std::vector<uint32_t> alpha;
  int died = 0;
  for (int f = 1; f <= 500 && !died; ++f) {
    Step();
    const std::vector<ReqSprite> r = Requests();
    ASSERT_EQ(r.size(), 15u) << f;  // 5 copies per row
    alpha.push_back(r[0].colour >> 24);
    for (const ReqSprite& q : r) EXPECT_EQ(q.colour, (alpha.back() << 24) | 0xFFFFFFu);
    if (!chip->Alive) died = f;
  }
  // Per showing: 1 frame to count it, 18 to fade in by 15, 62 to hold until
  // the timer passes 60, 17 to fade out; then a frame to see the count and
  // one to die, after the set-up frame.
  EXPECT_EQ(died, 1 + 4 * (1 + 18 + 62 + 17) + 2);
  EXPECT_EQ(alpha[0], 0u);
  EXPECT_EQ(alpha[1], 0u);
  EXPECT_EQ(alpha[2], 15u);
  EXPECT_EQ(alpha[18], 255u);
  int full = 0, rises = 0;
  for (size_t i = 0; i < alpha.size(); ++i) {
    full += alpha[i] == 255;
    rises += i > 0 && alpha[i] == 15 && alpha[i - 1] == 0;
  }
  EXPECT_EQ(full, 4 * 64);
  EXPECT_EQ(rises, 4);
  Step();
  EXPECT_TRUE(Requests().empty());
}

// A fade rate too large for an int once scaled still fades in one step and
// the banner still ends.
TEST_F(HudTest, WarningBannerWithAHugeFadeRateStillEnds) {
  struct Case {
    const char* rate;
    float speed;
  } cases[] = {{"2147483647", 1.0f}, {"1500000000", 2.0f}, {"2147483647", 1e30f}, {"100", 3e38f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rate) + " x" + std::to_string(c.speed));
    ClearScene();
    Chip* chip = Place(MakeChara(kWarning, {{"I000", "50"}, {"I008", c.rate}, {"I009", "2"}}));
    Start();
    timer.m_SpeedFactor = c.speed;
    int died = 0;
    std::vector<uint32_t> seen;
    for (int f = 1; f <= 300 && !died; ++f) {
      Step();
      for (const ReqSprite& q : Requests())
        if (seen.empty() || seen.back() != q.colour >> 24) seen.push_back(q.colour >> 24);
      if (!chip->Alive) died = f;
    }
    EXPECT_GT(died, 0);
    // Up at once, down at once, twice.
    EXPECT_EQ(seen, (std::vector<uint32_t>{0, 255, 0, 255, 0}));
  }
}

TEST_F(HudTest, WarningRowsScrollEndlesslyWithTheirFirstCopyOnTheLeft) {
  Chip* chip = Place(MakeChara(
      kWarning, {{"I000", "50"}, {"I001", "51"}, {"I002", "52"}, {"I004", "1280"}, {"I005", "320"}}));
  Start();
  timer.m_SpeedFactor = 2.0f;  // row movement is per frame whatever the speed
  auto row = [&](int32_t id) {
    std::vector<float> xs;
    for (const ReqSprite& r : Requests())
      if (r.id == id) xs.push_back(r.x);
    return xs;
  };
  Step();
  EXPECT_EQ(row(50), (std::vector<float>{0, 400, 800, 1200, 1600}));
  EXPECT_EQ(row(51), (std::vector<float>{0, 1280, 2560}));
  EXPECT_EQ(row(52), (std::vector<float>{0, 320, 640, 960, 1280, 1600}));  // each row its own spacing
  Step();
  EXPECT_EQ(row(50).front(), -399.5f);  // moved right by 0.5, wrapped
  EXPECT_EQ(row(51).front(), -1.5f);    // left by 1.5
  EXPECT_EQ(row(52).front(), -319.0f);  // right by 1.0, wrapped
  for (int f = 0; f < 2000 && chip->Alive; ++f) {
    Step();
    for (int32_t id : {50, 51, 52}) {
      const std::vector<float> xs = row(id);
      if (xs.empty()) continue;
      const float spacing = id == 51 ? 1280.0f : id == 52 ? 320.0f : 400.0f;
      EXPECT_LE(xs.front(), 0.0f);
      EXPECT_GE(xs.front(), -spacing);
      EXPECT_GE(xs.back() + spacing, 1280.0f);  // the screen stays covered
    }
  }
}

TEST_F(HudTest, WarningRowWithoutSpacingDrawsNothingAndTheOthersGoOn) {
  Place(MakeChara(kWarning, {{"I000", "50"}, {"I001", "51"}, {"I002", "52"}, {"I003", "0"},
                             {"I005", "-3"}}));
  Start();
  for (int f = 0; f < 3; ++f) {
    Step();
    EXPECT_EQ(RequestIds(), (std::vector<int32_t>(5, 51)));
  }
}

TEST_F(HudTest, EveryClassReturnsFalseForAChipWithoutAChara) {
  Chip empty;
  for (int32_t c : {kPanel, kBossGauge, kWarning, kSequence}) {
    EXPECT_FALSE(Class(c)->Action(&empty)) << c;
    EXPECT_TRUE(Class(c)->AfterAction(&empty)) << c;
  }
  EXPECT_EQ(sprites.m_Req.Count(), 0);
  EXPECT_EQ(empty.State, 0);
}

}  // namespace
