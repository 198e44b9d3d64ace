#include "player_fixture.h"

#include "game/game_texts.h"

namespace {

using PlayerLifeTest = PlayerFixture;

// Sounds of the ship chara made by MakeShip.
constexpr int kHitSound = 6, kDeathSound = 7;

bool IsHidden(const Chip* c) { return c->World.m[0][0] == 0 && c->World.m[1][1] == 0; }

TEST_F(PlayerLifeTest, HitBlinksForItsTimeAndTakesTheLargerOfTwoAttackPowers) {
  const int32_t hitFx = MakeMark(0);
  // The wait after a death (F008) shares the blink's default: set apart.
  Chip* ship = Place(MakeShip({{"F004", "0"}, {"F007", "100"}, {"F008", "37"},
                               {"I044", std::to_string(hitFx)}},
                              10));
  Chip* a = Place(MakeHitter(3, 2), 30, 0);  // out of reach until moved
  Chip* b = Place(MakeHitter(4, 3), 30, 0);
  Start();
  Frame();
  EXPECT_EQ(record.Shield, 10);
  EXPECT_EQ(ship->SubState, kLifeNormal);
  // Both hitters in view but away; then onto the ship for one frame.
  a->World.m[3][0] = b->World.m[3][0] = 0.5f;
  Frame();
  a->World.m[3][0] = b->World.m[3][0] = 8.0f;
  EXPECT_EQ(record.Shield, 7);
  EXPECT_TRUE(Played(kHitSound));
  EXPECT_EQ(ship->SubState, kLifeBlink);
  ASSERT_EQ(CountOf(hitFx), 1);
  EXPECT_EQ(ChipsOf(hitFx)[0]->Parent, ship);
  EXPECT_EQ(a->Alive, 1);  // the hitters are not harmed here

  // 101 blinking frames, shown and hidden in turn, then normal in the 102nd.
  int blinkFrames = 0, hiddenFrames = 0;
  while (ship->SubState == kLifeBlink && blinkFrames < 200) {
    Frame();
    ++blinkFrames;
    hiddenFrames += IsHidden(ship) ? 1 : 0;
  }
  EXPECT_EQ(blinkFrames, 102);
  EXPECT_EQ(hiddenFrames, 50);
  EXPECT_FALSE(IsHidden(ship));
  EXPECT_EQ(record.Shield, 7);

  // Attack power 0 still counts as a hit.
  Place(MakeHitter(3, 0), 0.5f, 0);
  Start();
  Frame();
  EXPECT_EQ(record.Shield, 10);  // the set-up fills the shield again
  record.Shield = 1;
  Frame();
  EXPECT_TRUE(Played(kHitSound));
  EXPECT_EQ(ship->SubState, kLifeBlink);
  EXPECT_EQ(record.Shield, 1);
  EXPECT_EQ(CountOf(hitFx), 1);  // the earlier one went with the restart
}

TEST_F(PlayerLifeTest, DeathRespawnsWhereTheShipDiedAndCostsALifeUntilGameOver) {
  struct Case {
    int32_t lives;
    int32_t livesAfter;
    uint8_t gameOver;
  };
  // The last life in reserve is still a life: game over only from 0.
  const Case cases[] = {{2, 1, 0}, {1, 0, 0}, {0, 0, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.lives);
    ClearScene();
    ReleaseAll();
    record.Lives = k.lives;
    record.GameOver = 0;
    record.Weapon = 4;
    const int32_t deathFx = MakeMark(0), funnel = MakeChara(kFunnel00);
    Chip* ship = Place(MakeShip({{"F004", "0.1"},
                                 {"F007", "3"},
                                 {"F008", "10"},
                                 {"I018", std::to_string(deathFx)},
                                 {"I016", std::to_string(funnel)},
                                 {"I017", "3"}},
                                2),
                       1, 1);
    Chip* shot = Place(MakeHitter(4, 5), 30, 0);
    Start();
    Frame();
    EXPECT_EQ(AliveOf(funnel), 3);
    shot->World.m[3][0] = 1.2f;
    shot->World.m[3][1] = 1.0f;
    Frame();  // the hit empties the shield
    shot->World.m[3][0] = 30;
    EXPECT_EQ(ship->SubState, kLifeDying);
    EXPECT_FALSE(PW(ship).CanAct);
    Frame();  // dying: sound, death chara, hidden
    EXPECT_TRUE(Played(kDeathSound));
    ASSERT_EQ(CountOf(deathFx), 1);
    EXPECT_EQ(ChipsOf(deathFx)[0]->Parent, nullptr);
    EXPECT_FLOAT_EQ(ChipsOf(deathFx)[0]->X(), 1.0f);
    EXPECT_EQ(ship->SubState, kLifeDead);
    EXPECT_TRUE(IsHidden(ship));
    EXPECT_EQ(AliveOf(funnel), 0);  // the funnels went with the ship
    // Dead: the ship does not move; the keys do nothing.
    Hold(plat::kVkRight);
    Hold('C');
    int dead = 0;
    while (ship->SubState == kLifeDead && dead < 50) {
      Frame();
      ++dead;
    }
    ReleaseAll();
    EXPECT_EQ(dead, 12);  // timer 0..10 waits, 11 > 10 respawns
    EXPECT_EQ(record.Weapon, 4);
    EXPECT_FLOAT_EQ(ship->X(), 1.0f);
    EXPECT_EQ(ship->SubState, kLifeBlink);
    EXPECT_FALSE(IsHidden(ship));
    EXPECT_EQ(record.Shield, 2);
    EXPECT_EQ(record.Lives, k.livesAfter);
    EXPECT_EQ(record.GameOver, k.gameOver);
    EXPECT_EQ(PW(ship).Facing, 1);
    EXPECT_EQ(AliveOf(funnel), 3);  // a new set
    EXPECT_EQ(CountOf(funnel), 3);  // the old one deleted
  }
}

TEST_F(PlayerLifeTest, DebugModeAndForcedInvincibilityTakeNoHits) {
  const int32_t shipChara = MakeShip({{"F004", "0"}}, 5);
  Chip* ship = Place(shipChara);
  Chip* shot = Place(MakeHitter(3, 1), 30, 0);
  Start();
  Frame();
  record.DebugWord = kDebugWordOn;
  shot->World.m[3][0] = 0.5f;
  Frames(3);
  EXPECT_EQ(ship->SubState, kLifeNormal);
  EXPECT_EQ(record.Shield, 5);
  record.DebugWord = 1;  // only the debug-on value protects
  Frame();
  EXPECT_EQ(record.Shield, 4);
  shot->World.m[3][0] = 30;

  // Invincibility for 2 frames, while still blinking from that hit.
  Chip* cmd = Place(MakeChara(kNoDeath, {{"I000", std::to_string(shipChara)}, {"I001", "2"}}));
  shot->World.m[3][0] = 0.5f;
  std::vector<int32_t> states;
  for (int i = 0; i < 7; ++i) {
    // The command is placed now: it joins the play at the next frame.
    if (i == 0) record.GameChipList.push_back(cmd);
    Frame();
    states.push_back(ship->SubState);
  }
  EXPECT_FALSE(cmd->Alive);
  EXPECT_EQ(PW(ship).NoDeathFrames, 2);
  // 999 shows the ship; the timer passes 2 on its fourth frame in 1000.
  EXPECT_EQ(states, (std::vector<int32_t>{kLifeNoDeath, kLifeNoDeath, kLifeNoDeath, kLifeNoDeath,
                                          kLifeNormal, kLifeBlink, kLifeBlink}));
  EXPECT_EQ(record.Shield, 3);  // hit again only once back in state 1
}

TEST_F(PlayerLifeTest, InvincibilityRescuesADyingShipAndLeavesOtherCharasAlone) {
  const int32_t shipChara = MakeShip({{"F004", "0"}, {"F008", "50"}}, 1);
  const int32_t mark = MakeMark(0);
  Chip* ship = Place(shipChara);
  Chip* other = Place(mark, 2, 0);
  Chip* shot = Place(MakeHitter(3, 1), 0.5f, 0);
  Chip* cmd = Place(MakeChara(kNoDeath, {{"I000", std::to_string(shipChara)}, {"I001", "0"}}));
  Chip* wrong = Place(MakeChara(kNoDeath, {{"I000", std::to_string(mark)}, {"I001", "7"}}));
  Chip* none = Place(MakeChara(kNoDeath, {{"I000", "-1"}}));
  // The commands wait out of the play until the ship is down.
  Start();
  auto takeOut = [&](Chip* c) {
    auto& l = record.GameChipList;
    l.erase(std::remove(l.begin(), l.end(), c), l.end());
  };
  for (Chip* c : {cmd, wrong, none}) takeOut(c);
  Frame();
  Frame();
  shot->World.m[3][0] = 30;
  Frame();
  ASSERT_EQ(ship->SubState, kLifeDead);
  const int32_t lives = record.Lives;
  const std::vector<unsigned char> otherWork(other->Work, other->Work + sizeof(PlayerWork));
  for (Chip* c : {cmd, wrong, none}) record.GameChipList.push_back(c);
  Frame();
  for (Chip* c : {cmd, wrong, none}) EXPECT_FALSE(c->Alive);
  EXPECT_EQ(ship->SubState, kLifeNoDeath);
  EXPECT_FALSE(IsHidden(ship));
  EXPECT_EQ(std::vector<unsigned char>(other->Work, other->Work + sizeof(PlayerWork)), otherWork);
  EXPECT_EQ(other->SubState, 0);
  Frames(2);  // NoDeathFrames 0 still needs two frames
  EXPECT_EQ(ship->SubState, kLifeNormal);
  EXPECT_EQ(record.Lives, lives);
  EXPECT_TRUE(PW(ship).CanAct);
}

TEST_F(PlayerLifeTest, ShowingTheShipAfterATiltedFrameKeepsItsScale) {
  plat::Matrix start;
  plat::MatrixScaling(&start, 2, 2, 2);
  // F007 2: the blink ends after a frame in which the ship was shown.
  Chip* ship = Place(MakeShip({{"F004", "0"}, {"F007", "2"}}, 50), start);
  Chip* shot = Place(MakeHitter(3, 1), 30, 0);
  Start();
  Frame();
  Hold(plat::kVkUp);
  Frames(6);  // tilted by -30
  shot->World.m[3][0] = 0.5f;
  Frame();
  shot->World.m[3][0] = 30;
  // Blink to the end, several times, with the ship tilted all along.
  for (int i = 0; i < 30; ++i) {
    Frame();
    if (IsHidden(ship)) continue;
    for (int r = 0; r < 3; ++r) {
      const float len = std::sqrt(ship->World.m[r][0] * ship->World.m[r][0] +
                                  ship->World.m[r][1] * ship->World.m[r][1] +
                                  ship->World.m[r][2] * ship->World.m[r][2]);
      EXPECT_NEAR(len, 2.0f, 1e-5) << "frame " << i << " row " << r;
    }
    if (ship->SubState == kLifeNormal && i > 8) {
      shot->World.m[3][0] = 0.5f;  // and again
    } else {
      shot->World.m[3][0] = 30;
    }
  }
}

}  // namespace
