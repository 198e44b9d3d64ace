#include "actors/boss.h"
#include "player_fixture.h"

namespace {

constexpr int32_t kBoss = 41;
// Boss sounds: I038 damage 20, I039 destruction 21.
constexpr int kHurtSound = 20, kBoomSound = 21;

class BossTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    Add<ActSTG_Boss_01A>(kBoss)->m_SoundTable = &table;
  }
  // A boss chara with a short entry (10 frames) and wait (5 frames).
  Chip* PlaceBoss(Params p = {}, float x = 0.0f, float y = 0.0f) {
    p.emplace("I000", "10");
    p.emplace("I001", "5");
    p.emplace("I038", std::to_string(kHurtSound));
    // Short motions: a stop motion that runs out ends the entry.
    const std::string m = std::to_string(AddMotion(3));
    p.emplace("A000", m);
    p.emplace("A001", m + "," + m + "," + m);
    p.emplace("A002", m + "," + m + "," + m);
    p.emplace("I039", std::to_string(kBoomSound));
    const int32_t c = MakeChara(kBoss, p);
    DX9_CChara* ch = mgr.GetChara(c);
    ch->BoundRadius = 1000.0f;  // never culled
    ch->GameFlag[3] = true;
    ch->Bones[0].Name = "robo02Ajoint0201_HITB";
    ch->Bones[0].HitRadius = 3.0f;
    return Place(c, x, y);
  }
  static BossWork& BW(Chip* c) { return c->WorkAs<BossWork>(); }
  // A player shot of this power on the boss; piercing shots stay alive.
  Chip* Shoot(Chip* boss, int32_t pow, bool piercing) {
    const int32_t c = MakeHitter(2, pow);
    mgr.GetChara(c)->GameFlag[11] = piercing;
    return Class(kNon)->CreateChip(c, nullptr, boss->World);
  }
  // Frames until the boss is about to run its first damageable state.
  bool RunToFight(Chip* boss) {
    for (int i = 0; i < 100 && boss->State != 5; ++i) Frame();
    return boss->State == 5;
  }
  bool Red(const Chip* c) const { return c->Colour[0] == 3.0f && c->Colour[1] == 0.0f; }
};

TEST_F(BossTest, SetUpScalesTheGaugesByDifficultyAndMakesGaugeAndName) {
  struct Case {
    int32_t difficulty;
    float normal;  // the normal difficulty's factor; easy 0.8, hard 1.2
    const char *hpA, *hpB;  // I012, I015
    int32_t gaugeA, gaugeB;
  };
  const Case cases[] = {
      {0, 1.0f, "500", "300", 400, 240},
      {1, 1.0f, "500", "300", 500, 300},
      {2, 1.0f, "500", "300", 600, 360},
      // Out-of-range difficulties use the nearest factor.
      {-3, 1.0f, "500", "300", 400, 240},
      {7, 1.0f, "500", "300", 600, 360},
      // The product is a single-precision one: 500 x 0.9f is 450, not 449.
      {1, 0.9f, "500", "10", 450, 9},
      // Held in range.
      {1, 1e10f, "500", "-3", INT32_MAX, INT32_MIN},
      {1, 1.0f, "2147483647", "-2147483648", INT32_MAX, INT32_MIN},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.difficulty << " x" << k.normal << " " << k.hpA);
    ClearScene();
    const float f[6] = {1, 1, 1, 0.8f, k.normal, 1.2f};
    std::copy(f, f + 6, record.LevelFactor);
    record.Difficulty = k.difficulty;
    const int32_t gauge = MakeMark(0), name = MakeMark(0);
    Chip* boss = PlaceBoss(
        {{"I012", k.hpA}, {"I015", k.hpB}, {"I022", std::to_string(gauge)}, {"I023", std::to_string(name)}});
    Start();
    Frame();
    EXPECT_EQ(boss->State, 1);
    EXPECT_EQ(boss->BossForm, 1);
    EXPECT_EQ(boss->BossGaugeA, k.gaugeA);
    EXPECT_EQ(boss->BossGaugeB, k.gaugeB);
    EXPECT_EQ(boss->HitPoints, k.gaugeA);
    EXPECT_EQ(BW(boss).HitBone, 0);
    ASSERT_EQ(CountOf(gauge), 1);
    ASSERT_EQ(CountOf(name), 1);
    const Chip* g = ChipsOf(gauge)[0];
    EXPECT_EQ(g->Parent, boss);
    EXPECT_EQ(ChipsOf(name)[0]->Parent, nullptr);
    // The centre of the inner field.
    const FieldRect& r = record.InnerField;
    EXPECT_FLOAT_EQ(g->X(), (r.left + r.right) * 0.5f);
    EXPECT_FLOAT_EQ(g->Y(), (r.top + r.bottom) * 0.5f);
  }
}

TEST_F(BossTest, EntryMovesLeftWithoutDamageThenWaitsUntilDamageable) {
  Chip* boss = PlaceBoss({{"F000", "0.5"}}, 20.0f, 0.0f);
  Start();
  Frame();  // set-up
  Chip* shot = Shoot(boss, 5, false);
  Frame();
  int frames = 1;
  // Absorbed at once (read now: the next frame deletes the dead shot).
  EXPECT_FALSE(shot->Alive);
  while (boss->State != 5 && frames < 100) {
    Frame();
    ++frames;
  }
  // Entry 10 frames (state 1, then 2 to 3), the stop motion, a 5-frame wait.
  EXPECT_EQ(boss->State, 5);
  EXPECT_LT(frames, 25);
  EXPECT_LT(boss->X(), 20.0f);
  EXPECT_NEAR(boss->Y(), 0.0f, 1e-5);
  // The shot was absorbed during the entry: no damage, no flash.
  EXPECT_EQ(boss->HitPoints, 500);
  EXPECT_FALSE(Red(boss));
}

TEST_F(BossTest, HitsDamageOncePerShotFlashAndChangeTheForm) {
  Chip* boss = PlaceBoss({{"I012", "20"}, {"I015", "30"}, {"I027", "10"}});
  Start();
  ASSERT_TRUE(RunToFight(boss));

  // A piercing shot overlaps for three frames: damaged once, flashing while it
  // stays, the damage sound once.
  Chip* pierce = Shoot(boss, 7, true);
  Frame();
  EXPECT_EQ(boss->HitPoints, 13);
  EXPECT_TRUE(Red(boss));
  EXPECT_TRUE(Played(kHurtSound));
  Frames(2);
  EXPECT_TRUE(pierce->Alive);
  EXPECT_EQ(boss->HitPoints, 13);
  EXPECT_TRUE(Red(boss));
  pierce->Alive = 0;
  Frame();
  EXPECT_FALSE(Red(boss));

  // Power 0 kills a plain shot but neither hurts, flashes nor sounds.
  Chip* dud = Shoot(boss, 0, false);
  Frame();
  EXPECT_FALSE(dud->Alive);
  EXPECT_EQ(boss->HitPoints, 13);
  EXPECT_FALSE(Red(boss));
  EXPECT_FALSE(Played(kHurtSound));

  // The last hit goes past 0: the second form's full points, nothing carried.
  Shoot(boss, 50, false);
  Frame();
  EXPECT_EQ(boss->State, 20);
  EXPECT_EQ(boss->BossForm, 2);
  EXPECT_EQ(boss->HitPoints, 30);
  EXPECT_FALSE(Played(kHurtSound));
  // The form change closes the entry's stop motion, waits I027 (10) frames
  // and begins the second form's cycles, still damageable.
  BW(boss).CycleCount = 2;
  int frames = 0;
  while (boss->State != 27 && frames < 100) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(boss->State, 27);
  EXPECT_GT(frames, 10);
  EXPECT_LT(frames, 25);
  EXPECT_EQ(BW(boss).CycleCount, 0);
}

TEST_F(BossTest, DestructionScoresAndSetsTheEndingEscapeClearsItAndFliesRight) {
  const int32_t boom = MakeMark(0), after = MakeMark(0), flee = MakeMark(0);
  Chip* boss = PlaceBoss({{"I021", std::to_string(boom)},
                          {"I025", std::to_string(after)},
                          {"I026", std::to_string(flee)},
                          {"I015", "10"},
                          {"F016", "0.5"}});
  mgr.GetChara(boss->CharaIndex)->GameInt[4] = 1200;
  Start();
  ASSERT_TRUE(RunToFight(boss));
  boss->BossForm = 2;
  boss->HitPoints = 5;
  record.Score = 100;
  record.ExtendCount = 7;
  Shoot(boss, 9, false);
  Frame();
  EXPECT_EQ(boss->State, 45);
  Frame();
  EXPECT_FALSE(boss->Alive);
  EXPECT_EQ(CountOf(boom), 1);
  EXPECT_EQ(CountOf(after), 1);
  EXPECT_EQ(ChipsOf(boom)[0]->Parent, nullptr);
  EXPECT_TRUE(Played(kBoomSound));
  EXPECT_EQ(record.AltEnding, 1);
  EXPECT_EQ(record.Score, 1300);
  EXPECT_EQ(record.ExtendCount, 1207);

  // A second boss escapes: the flag is cleared and it speeds up toward +X.
  ClearScene();
  Chip* b2 = PlaceBoss({{"I026", std::to_string(flee)}, {"F016", "0.5"}});
  Start();
  Frames(40);
  b2->State = 43;
  Frame();
  EXPECT_EQ(b2->State, 44);
  EXPECT_EQ(b2->HitPoints, 0);
  EXPECT_EQ(b2->BossForm, 2);
  EXPECT_EQ(record.AltEnding, 0);
  EXPECT_EQ(CountOf(flee), 1);
  // Shots are absorbed while escaping.
  Chip* shot = Shoot(b2, 9, false);
  const float x0 = b2->X();
  Frame();
  EXPECT_FALSE(shot->Alive);  // read before the next frame deletes it
  Frames(9);
  EXPECT_EQ(b2->HitPoints, 0);
  EXPECT_NEAR(b2->X() - x0, 0.1f + 0.2f + 0.3f + 0.4f + 0.5f * 6, 1e-4);
}

TEST_F(BossTest, AnEscapeDropsTheHitFlash) {
  // Hit on the last damageable frame, then the escape: the flash ends with
  // the damage instead of staying for the whole way off the screen.
  Chip* boss = PlaceBoss({{"F016", "0.5"}});
  Start();
  ASSERT_TRUE(RunToFight(boss));
  Shoot(boss, 1, false);
  Frame();
  ASSERT_TRUE(Red(boss));
  boss->State = 43;
  Frame();
  EXPECT_EQ(boss->State, 44);
  EXPECT_FALSE(Red(boss));
  EXPECT_EQ(boss->Colour[0], 1.0f);
  EXPECT_EQ(boss->Colour[3], 1.0f);
}

}  // namespace
