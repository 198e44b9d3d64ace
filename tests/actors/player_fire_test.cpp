/*
 * Drives a placed ship with held and released keys and checks what its fire code creates, plays
 * and records. Mark charas stand for the shots and the muzzle effect, so counting their chips
 * before and after a frame tells which weapon fired and when. Funnels create no chip when fired,
 * so for them the tests read a flag in the ship's work data. The fire timers are shared by the
 * whole class, which is why the cases release the keys before they start.
 */
#include "player_fixture.h"

namespace {

using PlayerFireTest = PlayerFixture;

// A repeat comes once the timer has passed the interval. Z with I003 5 fires when it reaches 6,
// six frames on; at speed factor 2 it counts 2, 4, 6 and needs three. The X weapons wait one more,
// so I007 3 gives a gap of five frames.
TEST_F(PlayerFireTest, HeldFireKeysRepeatAfterTheirIntervalAndAFreshPressFiresAtOnce) {
  struct Case {
    int key;
    int32_t weapon;
    float factor;
    std::vector<int> pattern;  // 1 held, 0 released, per frame
    std::vector<int> fires;    // frames (0-based) in which the chara is created
  };
  const std::vector<int> held16(16, 1);
  // Every interval its own value, so a weapon reading another's shows.
  const Case cases[] = {
      {'Z', 0, 1, held16, {0, 6, 12}},                 // I003 5: every 6 frames
      {'X', 0, 1, held16, {0, 5, 10, 15}},             // I007 3, + 1
      {'X', 1, 1, held16, {0, 9}},                     // I009 7, + 1
      {'X', 2, 1, held16, {0, 3, 6, 9, 12, 15}},       // I011 1, + 1
      {'X', 3, 1, held16, {0, 4, 8, 12}},              // I013 2, + 1
      {'X', 4, 1, held16, {0, 4, 8, 12}},              // the funnels: I013 as well
      {'Z', 0, 2, held16, {0, 3, 6, 9, 12, 15}},       // the timer counts the speed factor
      {'Z', 0, 1, {1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1}, {0, 4, 10}},  // re-press fires at once
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(1, char(k.key)) + " weapon " + std::to_string(k.weapon));
    ClearScene();
    // A key still held from the last case would make frame 0 a repeat instead of a fresh press.
    ReleaseAll();
    record.Weapon = k.weapon;
    timer.m_SpeedFactor = k.factor;
    const int32_t shot = MakeMark(0);
    int32_t w[4];
    for (int32_t& c : w) c = MakeMark(0);
    Chip* ship = Place(MakeShip({{"F004", "0"},
                                 {"I002", std::to_string(shot)},
                                 {"I006", std::to_string(w[0])},
                                 {"I008", std::to_string(w[1])},
                                 {"I010", std::to_string(w[2])},
                                 {"I012", std::to_string(w[3])},
                                 {"I003", "5"},
                                 {"I007", "3"},
                                 {"I009", "7"},
                                 {"I011", "1"},
                                 {"I013", "2"}}));
    Start();
    Frame();
    // Weapon 4 has no chara to count, so -1 selects the FunnelFire check below.
    const int32_t want = k.key == 'Z' ? shot : k.weapon < 4 ? w[k.weapon] : -1;
    std::vector<int> fires;
    for (size_t f = 0; f < k.pattern.size(); ++f) {
      // The key is set before the frame runs, so pattern entry f and a shot in frame f belong
      // together.
      Hold(k.key, k.pattern[f] != 0);
      const int before = want >= 0 ? CountOf(want) : 0;
      Frame();
      const bool fired = want >= 0 ? CountOf(want) > before : PW(ship).FunnelFire != 0;
      if (fired) fires.push_back(int(f));
    }
    EXPECT_EQ(fires, k.fires);
  }
}

TEST_F(PlayerFireTest, WeaponsCreateTheirCharasAtTheShotOriginsWithTheMuzzleEffect) {
  struct Case {
    int32_t weapon;
    bool facingRight;
    bool withZ;
    bool weaponShot, muzzle;
    int sound;  // of the weapon, -1 none
  };
  const Case cases[] = {
      {0, true, true, true, true, 1},    // the 5-way always brings the muzzle effect
      {1, true, true, true, false, 2},   // the others only without a Z shot
      {1, true, false, true, true, 2},
      {2, true, true, true, false, 3},
      {2, false, false, true, true, 3},
      {3, true, false, true, true, 4},
      {4, true, true, false, false, -1},  // funnels: nothing created
      {7, true, false, false, false, -1}, // no such weapon
  };
  // The ship stands at (1, 2) with offsets F015 0.5 and F016 0.25. Shots therefore start at y 1.75
  // and at x 1.5 facing right or 0.5 facing left, while the muzzle effect keeps the ship's x.
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.weapon) + (k.facingRight ? " right" : " left") +
                 (k.withZ ? " +Z" : ""));
    ClearScene();
    ReleaseAll();
    record.Weapon = k.weapon;
    const int32_t shot = MakeMark(0), fx = MakeMark(0);
    int32_t w[4];
    for (int32_t& c : w) c = MakeMark(0);
    Chip* ship = Place(MakeShip({{"F004", "0"},
                                 {"F015", "0.5"},
                                 {"F016", "0.25"},
                                 {"I000", std::to_string(fx)},
                                 {"I002", std::to_string(shot)},
                                 {"I006", std::to_string(w[0])},
                                 {"I008", std::to_string(w[1])},
                                 {"I010", std::to_string(w[2])},
                                 {"I012", std::to_string(w[3])}}),
                       1, 2);
    Start();
    Frame();
    // One frame of A turns the ship without moving it: the expected x of 0.5 is still 1 - 0.5. The
    // key is let go before the firing frame.
    if (!k.facingRight) {
      Hold('A');
      Frame();
      Hold('A', false);
    }
    // Both keys go down before the same frame, because a Z shot in that frame decides whether
    // weapons 1 to 3 add a muzzle effect.
    if (k.withZ) Hold('Z');
    Hold('X');
    Frame();
    EXPECT_EQ(CountOf(shot), k.withZ ? 1 : 0);
    EXPECT_EQ(Played(0), k.withZ);
    EXPECT_EQ(CountOf(fx), k.muzzle ? 1 : 0);
    // All four slots are checked, so a weapon that creates another's chara or plays another's
    // sound fails too. Sound 0 is the Z shot and weapon i plays 1 + i.
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(CountOf(w[i]), k.weaponShot && i == k.weapon ? 1 : 0) << i;
      EXPECT_EQ(Played(1 + i), k.sound == 1 + i) << i;
    }
    const float sx = k.facingRight ? 1.5f : 0.5f;
    const float dir = k.facingRight ? -1.0f : 1.0f;  // first row: the local -X axis flipped
    if (k.withZ) {
      const Chip* s = ChipsOf(shot)[0];
      EXPECT_FLOAT_EQ(s->X(), sx);
      EXPECT_FLOAT_EQ(s->Y(), 1.75f);
      EXPECT_NEAR(s->World.m[0][0], dir, 1e-6);
      EXPECT_EQ(s->Parent, nullptr);
    }
    // False for weapons 4 and 7, which keeps the index within the four entries of w.
    if (k.weaponShot) {
      const Chip* s = ChipsOf(w[k.weapon])[0];
      EXPECT_FLOAT_EQ(s->X(), sx);
      EXPECT_FLOAT_EQ(s->Y(), k.weapon == 1 ? 2.0f : 1.75f);  // the winder at the ship's y
      EXPECT_NEAR(s->World.m[0][0], dir, 1e-6);
    }
    if (k.muzzle) {
      const Chip* e = ChipsOf(fx)[0];
      EXPECT_FLOAT_EQ(e->X(), 1.0f);
      EXPECT_FLOAT_EQ(e->Y(), 1.75f);
      EXPECT_NEAR(e->World.m[0][0], dir, 1e-6);  // turned by yaw
      EXPECT_NEAR(e->World.m[1][1], 1.0f, 1e-6);
    }
    EXPECT_EQ(PW(ship).ShotFired, k.withZ ? 1 : 0);
    EXPECT_EQ(PW(ship).FunnelFire, k.weapon == 4 ? 1 : 0);
  }
}

TEST_F(PlayerFireTest, WeaponKeyCyclesOncePerPressAndTheFunnelRingTurns) {
  Chip* ship = Place(MakeShip({{"F004", "0"}, {"F006", "5.0"}}));
  Start();
  Frame();
  std::vector<int32_t> weapons;
  for (int i = 0; i < 5; ++i) {
    Hold('C');
    Frame();
    EXPECT_TRUE(Played(9));
    Frame();  // held: no second change
    weapons.push_back(record.Weapon);
    EXPECT_FALSE(Played(9));
    // Without a released frame the next Hold would count as the same press and the weapon would
    // not change.
    Hold('C', false);
    Frame();
  }
  EXPECT_EQ(weapons, (std::vector<int32_t>{1, 2, 3, 4, 0}));

  record.Weapon = 4;
  timer.m_SpeedFactor = 2;  // the ring step is per frame
  // Read here and not taken as 0, since the cycling above has already passed through weapon 4 and
  // turned the ring.
  const float a0 = PW(ship).IdleAngle;
  Frames(3);
  // Three frames of F006 5.0 make 15 degrees; scaled by the speed factor it would be 30. With
  // another weapon selected the angle stays put.
  EXPECT_FLOAT_EQ(PW(ship).IdleAngle, a0 - 15.0f);
  record.Weapon = 0;
  Frame();
  EXPECT_FLOAT_EQ(PW(ship).IdleAngle, a0 - 15.0f);
}

TEST_F(PlayerFireTest, TheFireTimersBelongToTheClass) {
  const int32_t shot = MakeMark(0);
  const int32_t ship = MakeShip({{"F004", "0"}, {"I002", std::to_string(shot)}, {"I003", "5"}});
  Place(ship, -1, 0);
  Place(ship, 1, 0);
  Start();
  Frame();
  Hold('Z');
  // The first ship sees the fresh press; the second finds the key's flag
  // set and advances the shared timer, so both count every frame twice.
  std::vector<int> perFrame;
  for (int f = 0; f < 7; ++f) {
    const int before = CountOf(shot);
    Frame();
    perFrame.push_back(CountOf(shot) - before);
  }
  // With I003 5 a shot needs six advances of the timer. The second ship makes the first in frame
  // 0, frames 1 and 2 add two each, and the first ship makes the sixth in frame 3, so the gap is
  // three frames and not six.
  EXPECT_EQ(perFrame, (std::vector<int>{1, 0, 0, 1, 0, 0, 1}));
}

}  // namespace
