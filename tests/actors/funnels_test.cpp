#include "player_fixture.h"
#include "support/debug_lines.h"

namespace {

constexpr float kPiF = 3.14159274f;

// Funnel sounds: I013 self-destruction 12, I016 flight 13, I017 shot 14.
constexpr int kBoomSound = 12, kFlySound = 13, kShotSound = 14;

class FunnelTest : public PlayerFixture {
 protected:
  int32_t MakeFunnel(int32_t cls, Params p = {}) {
    p.emplace("I013", std::to_string(kBoomSound));
    p.emplace("I016", std::to_string(kFlySound));
    p.emplace("I017", std::to_string(kShotSound));
    return MakeChara(cls, p);
  }
  // A ship carrying n player funnels of chara f, the weapon the funnels.
  Chip* ShipWithFunnels(int32_t f, int n, Params p = {}) {
    record.Weapon = 4;
    p.emplace("F004", "0");
    p.emplace("I016", std::to_string(f));
    p.emplace("I017", std::to_string(n));
    p.emplace("F006", "5.0");
    Chip* ship = Place(MakeShip(p, 5));
    mgr.GetChara(ship->CharaIndex)->BoundRadius = 2.0f;
    return ship;
  }
  static float Angle(const Chip* f, const Chip* owner) {
    return std::atan2(f->Y() - owner->Y(), f->X() - owner->X());
  }
};

TEST_F(FunnelTest, RingSpreadsTurnsFollowsTheFacingAndRetracts) {
  const int32_t f = MakeFunnel(kFunnel00);
  Chip* ship = ShipWithFunnels(f, 5);
  Start();
  Frame();  // the ship makes its funnels, hidden at its position
  const std::vector<Chip*> fs = ChipsOf(f);
  ASSERT_EQ(fs.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(FW(fs[size_t(i)]).FunnelIndex, i);
    EXPECT_EQ(fs[size_t(i)]->World.m[0][0], 0.0f);
    EXPECT_EQ(fs[size_t(i)]->Parent, ship);
  }
  Frames(2);  // set-up, then the ring is joined
  std::vector<float> radii;
  for (int i = 0; i < 12; ++i) {
    Frame();
    radii.push_back(FW(fs[0]).RingRadius);
  }
  EXPECT_EQ(radii[9], 2.9999998f);
  EXPECT_EQ(radii[10], 3.2999997f);
  EXPECT_EQ(radii[11], 3.2999997f);
  for (int i = 0; i < 5; ++i) {
    const Chip* c = fs[size_t(i)];
    EXPECT_EQ(c->State, 2);
    // 72 degrees apart, turned by the ship's ring angle.
    const float want = (72.0f * float(i) + PW(ship).IdleAngle) * kPiF / 180.0f;
    EXPECT_NEAR(std::remainder(Angle(c, ship) - want, 2 * kPiF), 0, 1e-4) << i;
    EXPECT_NEAR(std::hypot(c->X() - ship->X(), c->Y() - ship->Y()), 3.2999997f, 1e-5);
    EXPECT_NEAR(c->World.m[0][0], -1.0f, 1e-6);  // yaw pi while the ship faces right
  }
  Hold('A');
  Frame();
  Hold('A', false);
  Frame();
  EXPECT_NEAR(fs[0]->World.m[0][0], 1.0f, 1e-6);
  EXPECT_NEAR(std::hypot(fs[0]->X() - ship->X(), fs[0]->Y() - ship->Y()), 3.2999997f, 1e-5);

  // Another weapon: eleven steps down to 0, hidden the frame after.
  record.Weapon = 0;
  Frame();
  EXPECT_EQ(fs[0]->State, 7);
  std::vector<float> down;
  for (int i = 0; i < 11; ++i) {
    Frame();
    down.push_back(FW(fs[0]).RingRadius);
  }
  EXPECT_EQ(down.back(), 0.0f);
  EXPECT_EQ(fs[0]->State, 7);
  Frame();
  EXPECT_EQ(fs[0]->State, 8);
  EXPECT_EQ(fs[0]->World.m[0][0], 0.0f);
  EXPECT_EQ(fs[0]->World.m[1][1], 0.0f);
  Frames(3);
  EXPECT_EQ(fs[0]->State, 8);
  record.Weapon = 4;
  Frames(2);
  EXPECT_EQ(fs[0]->State, 2);
}

// A funnel count no ship needs makes one creation's worth, said once.
TEST_F(FunnelTest, AHugeFunnelSetIsCut) {
  ScopedDebugLines debug;
  const int32_t f = MakeFunnel(kFunnel00);
  ShipWithFunnels(f, 1000000);
  Start();
  Frame();
  EXPECT_EQ(ChipsOf(f).size(), size_t(kMaxChipsPerCreation));
  EXPECT_EQ(debug.Count("asks for 1000000 chips"), 1);
  Frames(3);
  EXPECT_EQ(ChipsOf(f).size(), size_t(kMaxChipsPerCreation));
}

TEST_F(FunnelTest, LaunchedFunnelsFlyToTheTargetFireWaitAndAimAgain) {
  const int32_t shot = MakeMark(0), target = MakeMark(5);
  // F004 0: every flight takes ten steps of a tenth of the way.
  const int32_t f =
      MakeFunnel(kFunnel00, {{"F004", "0"}, {"I001", "5"}, {"I002", std::to_string(shot)},
                             {"I003", "2"}});
  Chip* ship = ShipWithFunnels(f, 3, {{"I037", "15"}});
  Chip* enemy = Place(target, 6, 1);
  Start();
  Frames(8);
  const std::vector<Chip*> fs = ChipsOf(f);
  for (const Chip* c : fs) ASSERT_EQ(c->State, 2);
  Hold('X');
  Frame();  // the ship fires; its funnels leave the ring in the same frame
  for (const Chip* c : fs) EXPECT_EQ(c->State, 3);
  Hold('X', false);
  Frame();  // aim
  EXPECT_TRUE(Played(kFlySound));
  EXPECT_EQ(PW(ship).FunnelSoundDue, 1);
  std::vector<plat::Vec3> start, aim;
  for (Chip* c : fs) {
    EXPECT_EQ(c->State, 4);
    // A whole number of degrees round the target, 4 units away.
    const float dx = FW(c).AimX - enemy->X(), dy = FW(c).AimY - enemy->Y();
    EXPECT_NEAR(std::hypot(dx, dy), 4.0f, 1e-5);
    const float deg = std::atan2(dy, dx) * 180.0f / kPiF;
    EXPECT_NEAR(deg, std::round(deg), 1e-3);
    start.push_back({FW(c).StartX, FW(c).StartY, 0});
    aim.push_back({FW(c).AimX, FW(c).AimY, 0});
  }
  for (int k = 1; k <= 10; ++k) {
    EXPECT_EQ(CountOf(shot), 0) << k;
    Frame();
    for (size_t i = 0; i < fs.size(); ++i) {
      const float t = std::min(0.1f * float(k), 1.0f);
      EXPECT_NEAR(fs[i]->X(), start[i].x + (aim[i].x - start[i].x) * t, 1e-4) << k;
      EXPECT_NEAR(fs[i]->Y(), start[i].y + (aim[i].y - start[i].y) * t, 1e-4) << k;
    }
  }
  ASSERT_EQ(CountOf(shot), 3);  // one each on arrival, at the funnel
  EXPECT_TRUE(Played(kShotSound));
  for (size_t i = 0; i < fs.size(); ++i) {
    EXPECT_EQ(fs[i]->State, 5);
    EXPECT_FLOAT_EQ(ChipsOf(shot)[i]->X(), fs[i]->X());
  }
  Frames(3);  // waits while ShotWait counts 0, 1, 2
  EXPECT_EQ(fs[0]->State, 5);
  Frame();
  EXPECT_EQ(fs[0]->State, 3);
  Frame();
  EXPECT_EQ(fs[0]->State, 4);

  // The next firing frame of the ship plays the funnel sound, once.
  Hold('X');
  Frame();
  EXPECT_TRUE(Played(15));
  EXPECT_EQ(PW(ship).FunnelSoundDue, 0);

  // The target gone: back to the ship and onto the ring again.
  enemy->Alive = 0;
  Hold('X', false);
  int frames = 0;
  while (fs[0]->State != 2 && frames < 200) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(fs[0]->State, 2);
  EXPECT_LT(frames, 100);
  // The flight under way still fired on arrival: the target was found when
  // it aimed.
  EXPECT_EQ(CountOf(shot), 6);
}

TEST_F(FunnelTest, WithoutATargetAFunnelFliesToTheEdgeAheadAndBack) {
  const int32_t f = MakeFunnel(kFunnel00, {{"F004", "0"}, {"I001", "5"}});
  Chip* ship = ShipWithFunnels(f, 1);
  Start();
  Frames(4);
  Chip* fn = ChipsOf(f)[0];
  Hold('X');
  Frame();
  Hold('X', false);
  Frame();
  EXPECT_EQ(fn->State, 4);
  EXPECT_FALSE(Played(kFlySound));
  EXPECT_FLOAT_EQ(FW(fn).AimX, record.InnerField.right);
  EXPECT_FLOAT_EQ(FW(fn).AimY, FW(fn).StartY);
  Frames(10);
  EXPECT_EQ(fn->State, 6);  // arrived without a target: home
  int frames = 0;
  while (fn->State != 2 && frames < 200) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(fn->State, 2);
  EXPECT_FALSE(FW(fn).Launched);  // a new start on the ring
  (void)ship;
}

TEST_F(FunnelTest, PlayerFunnelsExplodeWhenTheShipIsGoneOrDown) {
  for (bool remove : {false, true}) {
    SCOPED_TRACE(remove);
    ClearScene();
    const int32_t boom = MakeMark(0);
    const int32_t f = MakeFunnel(kFunnel00, {{"I015", std::to_string(boom)}});
    Chip* ship = ShipWithFunnels(f, 2);
    Start();
    Frames(6);
    if (remove) {
      ship->Alive = 0;
    } else {
      PW(ship).CanAct = 0;
      ship->SubState = 4;  // dead: stays so through its after-action
      ship->Timer = -1000;
    }
    Frame();
    EXPECT_EQ(AliveOf(f), 0);
    EXPECT_TRUE(Played(kBoomSound));
    ASSERT_EQ(CountOf(boom), 2);
    for (Chip* b : ChipsOf(boom)) {
      EXPECT_EQ(b->Parent, nullptr);
      EXPECT_EQ(b->World.m[0][0], 1.0f);  // identity rotation at the funnel
    }
  }
}

TEST_F(FunnelTest, BossFunnelLoopsAndGoesWithItsBossTheShipOrPlayerShots) {
  struct Case {
    const char* name;
    int end;  // 0 loop only, 1 boss gone, 2 ship down, 3 shot down
  };
  const Case cases[] = {{"loop", 0}, {"boss gone", 1}, {"ship down", 2}, {"shot", 3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ClearScene();
    const int32_t shot = MakeMark(0), boom = MakeMark(0);
    const int32_t f = MakeFunnel(kFunnel01, {{"F004", "0"},
                                             {"I001", "1"},
                                             {"I002", std::to_string(shot)},
                                             {"I003", "1"},
                                             {"I015", std::to_string(boom)}});
    mgr.GetChara(f)->GameInt[2] = 1;  // hit points
    mgr.GetChara(f)->GameFlag[3] = true;
    Chip* ship = Place(MakeShip({{"F004", "0"}}, 5), 0, 0);
    Chip* boss = Place(MakeMark(7), 6, 3);
    Start();
    Frame();
    Chip* fn = Class(kFunnel01)->CreateChip(f, boss, At(6, 3));
    Frame();  // set-up
    EXPECT_EQ(fn->HitPoints, 1);
    std::vector<int> shots;
    for (int i = 0; i < 30; ++i) {
      const int before = CountOf(shot);
      Frame();
      if (CountOf(shot) > before) shots.push_back(i);
    }
    // Aim, ten frames of flight with the shot on arrival, wait 0, 1, 2.
    EXPECT_EQ(shots, (std::vector<int>{10, 24}));
    EXPECT_LT(std::hypot(fn->X() - ship->X(), fn->Y() - ship->Y()), 4.0f + 1e-3f);
    if (k.end == 0) continue;
    if (k.end == 1) boss->Alive = 0;
    if (k.end == 2) {
      PW(ship).CanAct = 0;
      ship->SubState = 4;
      ship->Timer = -1000;
    }
    if (k.end == 3) record.GameChipList.push_back(Place(MakeHitter(2, 1), fn->World));
    Frame();
    EXPECT_FALSE(fn->Alive);
    EXPECT_EQ(CountOf(boom), 1);  // once only
    EXPECT_TRUE(Played(kBoomSound));
  }
}

}  // namespace
