// The boss's attack cycles: funnels, moves, beams, the sabre dash, the form
// change and the way each form ends, down to whole fights on a fake clock.
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "actors/boss.h"
#include "actors/shots.h"
#include "player_fixture.h"
#include "stage/stg_math.h"

namespace {

constexpr int32_t kBoss = 41;
constexpr int32_t kShot00 = 31;

// Sound keys I032 to I041 play on tracks 2 to 11.
int SoundOf(int key) { return key - 30; }

// One motion per slot of every list, each three frames long.
struct MotionSet {
  int32_t neutral;
  int32_t fwd[3], back[3], beam[3], release[3], sabre[5];
  int32_t wait;
};

std::string List(const int32_t* m, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i) s += ',';
    s += std::to_string(m[i]);
  }
  return s;
}

class BossFightTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    Add<ActSTG_Boss_01A>(kBoss)->m_SoundTable = &table;
    Add<ActSTG_Shot_00>(kShot00);
    m.neutral = AddMotion(3);
    for (int32_t* l : {m.fwd, m.back, m.beam, m.release}) {
      for (int i = 0; i < 3; ++i) l[i] = AddMotion(3);
    }
    for (int32_t& x : m.sabre) x = AddMotion(3);
    m.wait = AddMotion(3);
    ship = MakeChara(kNon);
    mgr.GetChara(ship)->ClassName = "自機_00";
    mgr.GetChara(ship)->GameInt[0] = 1;
  }

  // Every motion list filled and every sound on its own track; p overrides.
  Params BossParams(Params p = {}) const {
    p.emplace("A000", std::to_string(m.neutral));
    p.emplace("A001", List(m.fwd, 3));
    p.emplace("A002", List(m.back, 3));
    p.emplace("A003", List(m.beam, 3));
    p.emplace("A004", List(m.release, 3));
    p.emplace("A005", List(m.sabre, 5));
    p.emplace("I028", std::to_string(m.wait));
    for (int k = 32; k <= 41; ++k) p.emplace("I0" + std::to_string(k), std::to_string(SoundOf(k)));
    p.emplace("I000", "10");
    p.emplace("I001", "5");
    return p;
  }
  Chip* PlaceBoss(const Params& p, float x = 10.0f, float y = 0.0f) {
    const int32_t c = MakeChara(kBoss, BossParams(p));
    DX9_CChara* ch = mgr.GetChara(c);
    ch->BoundRadius = 2.0f;
    ch->GameFlag[3] = true;
    ch->GameInt[4] = 5000;
    ch->Bones[0].Name = "robo02Ajoint0201_HITB";
    ch->Bones[0].HitRadius = 1.5f;
    return Place(c, x, y);
  }
  // A boss funnel aiming at the ship; it makes no shots.
  int32_t MakeFunnel() {
    const int32_t c = MakeChara(kFunnel01, {{"I001", "1"}});
    mgr.GetChara(c)->GameInt[2] = 5;
    return c;
  }

  static BossWork& BW(Chip* c) { return c->WorkAs<BossWork>(); }
  // The boss at the start of a move of its move state (13 or 35) from where
  // it is to (tx, ty), level, the camera where the fixture keeps it.
  static void StartMove(Chip* boss, int32_t state, float tx, float ty) {
    BossWork& w = BW(boss);
    boss->State = state;
    w.TargetX = tx;
    w.TargetY = ty;
    const float dx = tx - boss->X(), dy = ty - boss->Y();
    w.MoveLength = std::hypot(dx, dy);
    w.DirX = dx / w.MoveLength;
    w.DirY = dy / w.MoveLength;
    w.MovingRight = w.DirX > 0.0f;
    w.MovingUp = w.DirY > 0.0f;
    w.Speed = 0.0f;
    w.Phase = w.PrevPhase = 0;
    w.LastShare = INFINITY;
    w.PickCameraX = w.PickCameraY = 0.0f;
    w.Tilt = 0.0f;
  }
  // Frames (100 ms apart, so every sound start is seen) until the boss is
  // about to run state s.
  bool RunTo(Chip* boss, int32_t s, int limit = 3000) {
    for (int i = 0; i < limit && boss->State != s; ++i) Frame();
    return boss->State == s;
  }
  // A player shot of this power on the boss, gone after its hit.
  void Shoot(const Chip* boss, int32_t power) {
    const int32_t c = MakeHitter(2, power);
    Class(kNon)->CreateChip(c, nullptr, boss->World);
  }
  // The chara draw queued for the boss this frame.
  const ReqChara* DrawnBoss(const Chip* boss) const {
    for (int32_t i = 0; i < mgr.ReqCount; ++i) {
      if (mgr.Reqs[size_t(i)].CharaSlot == boss->CharaIndex) return &mgr.Reqs[size_t(i)];
    }
    return nullptr;
  }
  static float Dist(const plat::Vec3& a, const plat::Vec3& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
  }

  // A reference generator positioned where the process generator is now.
  static std::mt19937 SyncedGenerator() {
    const uint32_t a = Rand_U32(), b = Rand_U32();
    std::mt19937 ref(5489u);
    uint32_t prev = ref();
    for (int i = 0; i < 20000000; ++i) {
      const uint32_t cur = ref();
      if (prev == a && cur == b) return ref;
      prev = cur;
    }
    ADD_FAILURE() << "process generator not found in the reference sequence";
    return ref;
  }

  MotionSet m{};
  int32_t ship = -1;
};

TEST_F(BossFightTest, EntryAndDashRunPerFrameWhileMovesReturnAndEscapeScale) {
  // The entry's steps at any speed factor: with I000 60 and F000 0.5 the
  // acceleration lasts 18 frames (Counter 1 to 18) and the cruise runs to
  // Counter 43; the brake runs Counter 44 to 60, then the drift continues at
  // one step (0.5/18) until the stop motion has played.
  const float a = 0.5f / 18.0f;
  std::vector<float> entry;
  float v = 0.0f;
  for (int k = 1; k <= 43; ++k) entry.push_back(v += k <= 18 ? a : 0.0f);
  for (int k = 44; k <= 60; ++k) entry.push_back(v -= a);

  for (const float s : {1.0f, 2.0f}) {
    SCOPED_TRACE(s);
    ClearScene();
    timer.m_SpeedFactor = s;
    Chip* boss = PlaceBoss({{"I000", "60"}, {"F000", "0.5"}, {"I001", "6"}, {"I005", "1"}, {"F009", "0.3"},
                            {"F018", "0.5"}, {"F019", "0.2"}, {"F016", "0.1"}},
                           14.0f, 0.0f);
    Start();
    Frames(2);  // set-up and state 1
    std::vector<float> steps;
    while (boss->State == 2 || boss->State == 3) {
      const float x = boss->X();
      Frame();
      steps.push_back(x - boss->X());
    }
    ASSERT_GE(steps.size(), entry.size() + 1);
    for (size_t i = 0; i < entry.size(); ++i) EXPECT_NEAR(steps[i], entry[i], 1e-5) << i;
    for (size_t i = entry.size(); i < steps.size(); ++i) EXPECT_NEAR(steps[i], a, 1e-5) << i;
    // The wait until the fight, on the speed-scaled timer: it must pass
    // I001 (6), so reaching 6 exactly is one frame more (at s 1: 0 to 7,
    // 8 frames; at s 2: 0, 2, 4, 6, 8, 5 frames).
    ASSERT_EQ(boss->State, 4);
    int waited = 0;
    while (boss->State == 4 && waited < 100) {
      Frame();
      ++waited;
    }
    EXPECT_EQ(boss->State, 5);
    EXPECT_EQ(waited, s == 1.0f ? 8 : 5);

    // Each state's step against its speed: x per frame, or x scaled by s.
    auto check = [&](int32_t from, int32_t next, bool scaled, int minFrames) {
      ASSERT_TRUE(RunTo(boss, from));
      int frames = 0;
      while (boss->State == from && frames < 400) {
        const plat::Vec3 p = boss->Pos();
        Frame();
        ++frames;
        const float want = BW(boss).Speed * (scaled ? s : 1.0f);
        EXPECT_NEAR(Dist(boss->Pos(), p), want, 1e-4) << from << " frame " << frames;
      }
      EXPECT_EQ(boss->State, next);
      EXPECT_GE(frames, minFrames);
    };
    // A move: the pick comes first, the move scales.
    boss->State = 11;
    check(13, 12, true, 5);
    // The dash, per frame; then the return, scaled.
    boss->State = 37;
    check(39, 40, false, 20);
    check(41, 42, true, 10);
    // The escape flies right, scaled, until the field loses it.
    boss->State = 43;
    ASSERT_TRUE(RunTo(boss, 44));
    for (int i = 0; i < 20; ++i) {
      const float x = boss->X();
      Frame();
      EXPECT_NEAR(boss->X() - x, BW(boss).Speed * s, 1e-5);
    }
    EXPECT_NEAR(BW(boss).Speed, 0.1f, 1e-6);
  }
}

TEST_F(BossFightTest, PickDrawsTwoNewNumbersEachFrameOnWholeUnitsOfTheRange) {
  // Default range -2..13 x -7..7; the camera's focus at (2, 1) moves it to
  // -4..11 x -8..6 in chip coordinates.
  Chip* boss = PlaceBoss({{"I005", "4"}}, 3.5f, -1.0f);
  Start();
  ASSERT_TRUE(RunTo(boss, 5));
  camera.m_Pos = {2.0f, 1.0f, 0.0f};
  camera.UpdateView();
  const float left = -4.0f, bottom = -8.0f;
  const int across = 15, high = 14;
  const float diagonal = std::hypot(15.0f, 14.0f);
  std::mt19937 ref = SyncedGenerator();
  int rejected = 0, accepted = 0, maxX = 0, maxY = 0;
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    boss->World = At(3.5f, -1.0f);  // the middle of the range
    boss->State = 12;
    BW(boss).Count = 0;
    Frame();
    const int32_t rx = int32_t(ref() >> 1), ry = int32_t(ref() >> 1);
    const float tx = left + float(rx % across), ty = bottom + float(ry % high);
    ASSERT_EQ(BW(boss).TargetX, tx);
    ASSERT_EQ(BW(boss).TargetY, ty);
    const float length = std::hypot(tx - 3.5f, ty + 1.0f);
    EXPECT_NEAR(BW(boss).MoveLength, length, 1e-5);
    if (length > 0.3f * diagonal) {
      ++accepted;
      EXPECT_EQ(boss->State, 13);
      EXPECT_EQ(BW(boss).Count, 1);
      EXPECT_EQ(BW(boss).PickCameraX, 2.0f);
      EXPECT_EQ(BW(boss).MovingRight, tx > 3.5f);
    } else {
      ++rejected;
      EXPECT_EQ(boss->State, 12);  // and the next frame draws again
      EXPECT_EQ(BW(boss).Count, 0);
    }
    maxX = std::max(maxX, int(tx - left));
    maxY = std::max(maxY, int(ty - bottom));
  }
  EXPECT_GT(rejected, 20);
  EXPECT_GT(accepted, 20);
  // The right and top edges (offsets 15 and 14) are never picked.
  EXPECT_EQ(maxX, across - 1);
  EXPECT_EQ(maxY, high - 1);

  // The last move of a loop ends level with the ship, wherever it is.
  Place(ship, -9.0f, 4.25f);
  Start();
  ASSERT_TRUE(RunTo(boss, 5));
  boss->State = 12;
  BW(boss).Count = 3;
  for (int i = 0; i < 50 && boss->State == 12; ++i) Frame();
  EXPECT_EQ(boss->State, 13);
  EXPECT_EQ(BW(boss).TargetY, 4.25f);
}

TEST_F(BossFightTest, ARangeNarrowerThanAUnitSkipsTheMovesToTheAttack) {
  struct Case {
    const char* name;
    Params range;
  };
  const Case cases[] = {
      {"no width", {{"F005", "3"}, {"F006", "3"}}},
      {"no height", {{"F007", "1"}, {"F008", "1"}}},
      {"half a unit", {{"F005", "3"}, {"F006", "3.5"}}},
  };
  for (const Case& k : cases) {
    for (const int32_t form : {1, 2}) {
      SCOPED_TRACE(std::string(k.name) + " form " + std::to_string(form));
      ClearScene();
      Chip* boss = PlaceBoss(k.range, 6.0f, 2.0f);
      Start();
      ASSERT_TRUE(RunTo(boss, 5));
      const plat::Vec3 at = boss->Pos();
      boss->State = form == 1 ? 11 : 33;
      BW(boss).Tilt = 10.0f;
      Frame();  // the loop head
      Frame();  // no pick: straight to the levelling
      EXPECT_EQ(boss->State, form == 1 ? 14 : 36);
      EXPECT_EQ(BW(boss).Count, 0);
      Frames(3);
      EXPECT_EQ(BW(boss).Tilt, 0.0f);
      EXPECT_EQ(boss->State, form == 1 ? 16 : 38);  // the beams, or the sabre
      EXPECT_EQ(boss->X(), at.x);
      EXPECT_EQ(boss->Y(), at.y);
    }
  }
}

// A move of either form tilts the boss by F011 a frame, back while it
// climbs and forward otherwise, until the tilt has reached F010; a step
// that is not a positive number keeps it level, and the move still runs
// its course, the boss drawn and in play.
TEST_F(BossFightTest, AMoveTiltsByItsStepUpToTheLimitAndABadStepKeepsItLevel) {
  struct Case {
    const char *limit, *step;
    bool up;
    float peak;  // the tilt it reaches and holds to the end of the move
  };
  const Case cases[] = {
      {"30", "5", true, -30.0f},  // exactly the limit: no step past it
      {"30", "5", false, 30.0f},
      {"12", "5", false, 15.0f},  // the step that crosses the limit is taken whole
      {"30", "nan", true, 0.0f},  {"30", "inf", false, 0.0f}, {"30", "-inf", true, 0.0f},
      {"30", "-5", true, 0.0f},   {"30", "-5", false, 0.0f},  {"30", "0", true, 0.0f},
  };
  for (const Case& k : cases) {
    for (const int32_t form : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << "F010 " << k.limit << " F011 " << k.step << (k.up ? " up" : " down")
                                        << " form " << form);
      ClearScene();
      Chip* boss = PlaceBoss({{"F010", k.limit}, {"F011", k.step}, {"F009", "0.3"}, {"F017", "0.45"}}, 14.0f,
                             k.up ? -4.0f : 4.0f);
      Start();
      ASSERT_TRUE(RunTo(boss, 5));
      const int32_t move = form == 1 ? 13 : 35;
      StartMove(boss, move, 4.0f, k.up ? 4.0f : -4.0f);
      float peak = 0.0f, drawnPeak = 0.0f, top = 0.0f;
      bool finite = true, drawnEachFrame = true;
      int frames = 0;
      while (boss->State == move && frames < 400) {
        mgr.ClearReqChara();
        Frame();
        ++frames;
        const float t = BW(boss).Tilt;
        if (!(std::fabs(t) <= std::fabs(peak))) peak = t;
        top = std::max(top, BW(boss).Speed);
        for (const auto& row : boss->World.m)
          for (const float v : row) finite = finite && std::isfinite(v);
        // What is drawn: the placement turned about X by the tilt of the frame before.
        const ReqChara* drawn = DrawnBoss(boss);
        drawnEachFrame = drawnEachFrame && drawn;
        if (!drawn) break;
        const float a = std::atan2(drawn->World.m[1][2], drawn->World.m[1][1]) * 180.0f / 3.14159274f;
        if (!(std::fabs(a) <= std::fabs(drawnPeak))) drawnPeak = a;
      }
      EXPECT_TRUE(finite);
      EXPECT_TRUE(drawnEachFrame);
      EXPECT_EQ(boss->State, move - 1);  // arrived: back to the pick
      EXPECT_EQ(peak, k.peak);
      EXPECT_EQ(BW(boss).Tilt, k.peak);
      EXPECT_NEAR(drawnPeak, k.peak, 1e-3);
      // It braked short of the end point, as every move does, well past half way.
      EXPECT_LT(std::hypot(boss->X() - 4.0f, boss->Y() - (k.up ? 4.0f : -4.0f)), 0.5f * BW(boss).MoveLength);
      EXPECT_FLOAT_EQ(top, form == 1 ? 0.3f : 0.45f);  // each form's own speed
      // Still in play afterwards.
      Frames(3);
      EXPECT_TRUE(boss->Alive);
      EXPECT_TRUE(std::find(record.DrawChipList.begin(), record.DrawChipList.end(), boss) !=
                  record.DrawChipList.end());
    }
  }
}

TEST_F(BossFightTest, AMoveThatOvershootsOrCannotMoveEndsWhereItIs) {
  // A long frame (speed factor 40) in the cruise carries the boss past its
  // end point; the next frame ends the move there instead of flying on.
  Chip* boss = PlaceBoss({{"I005", "1"}, {"F009", "0.3"}}, 10.0f, 0.0f);
  Start();
  ASSERT_TRUE(RunTo(boss, 5));
  BossWork& w = BW(boss);
  auto moveTo = [&](float tx) {
    boss->State = 13;
    w.TargetX = tx;
    w.TargetY = 0.0f;
    w.MoveLength = std::fabs(tx - boss->X());
    w.DirX = tx < boss->X() ? -1.0f : 1.0f;
    w.DirY = 0.0f;
    w.Speed = 0.0f;
    w.Phase = 0;
    w.PrevPhase = 0;
    w.MovingRight = w.DirX > 0.0f;
    w.MovingUp = 0;
    w.LastShare = INFINITY;
    w.PickCameraX = w.PickCameraY = 0.0f;
  };
  moveTo(0.0f);
  while (w.Phase != 1) Frame();
  timer.m_SpeedFactor = 40.0f;
  Frame();  // 12 units in one frame: past the end point
  EXPECT_LT(boss->X(), 0.0f);
  timer.m_SpeedFactor = 1.0f;
  const float overshot = boss->X();
  Frame();
  EXPECT_EQ(boss->State, 12);
  EXPECT_EQ(w.Speed, 0.0f);
  EXPECT_EQ(boss->X(), overshot);

  // Without a speed the move would never arrive: it ends at once.
  ClearScene();
  boss = PlaceBoss({{"I005", "1"}, {"F009", "0"}}, 10.0f, 0.0f);
  Start();
  ASSERT_TRUE(RunTo(boss, 5));
  BossWork& w2 = BW(boss);
  const float x0 = boss->X();
  boss->State = 13;
  w2.TargetX = x0 - 10.0f;
  w2.MoveLength = 10.0f;
  w2.DirX = -1.0f;
  w2.Phase = w2.PrevPhase = 0;
  w2.LastShare = INFINITY;
  Frame();
  EXPECT_EQ(boss->State, 12);
  EXPECT_EQ(boss->X(), x0);
}

TEST_F(BossFightTest, ReleaseCountsTheFunnelsInViewAndReleasesPairs) {
  // Each form by its own parameters: the first wants 4 funnels of its chara
  // with pairs 10 apart on the speed-scaled timer, the second 6 of another
  // chara 7 frames apart; each plays its own two sounds.
  struct Form {
    int32_t head;  // cycle state; the release follows it, the loop head is head + 6
    int wanted;
    // Frames from one pair to the next: the timer runs 0 to 11 to pass 10,
    // or the frame count 1 to 8 to pass 7; then the frame of the release.
    int pairFrames;
    int releaseSound, pairSound;
  };
  const Form forms[2] = {{5, 4, 13, 34, 35}, {27, 6, 9, 40, 41}};
  struct Case {
    int form;
    int existing;  // funnels already in view at the cycle head
    bool noChara;  // the form's funnel chara is -1
    int pairs;     // pairs released
  };
  const Case cases[] = {{1, 0, false, 2}, {1, 3, false, 1}, {1, 4, false, 0}, {1, 0, true, 2},
                        {2, 0, false, 3}, {2, 5, false, 1}, {2, 6, false, 0}, {2, 0, true, 3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "form " << k.form << ", " << k.existing << " in view, chara -1 "
                                      << k.noChara);
    const Form& f = forms[k.form - 1];
    const Form& other = forms[2 - k.form];
    ClearScene();
    const int32_t funnels[2] = {MakeFunnel(), MakeFunnel()};
    const int32_t own = funnels[k.form - 1], others = funnels[2 - k.form];
    Chip* boss = PlaceBoss({{"I002", k.noChara && k.form == 1 ? "-1" : std::to_string(funnels[0])},
                            {"I003", "4"},
                            {"I004", "10"},
                            {"I016", k.noChara && k.form == 2 ? "-1" : std::to_string(funnels[1])},
                            {"I017", "6"},
                            {"I018", "7"}},
                           8.0f, 1.0f);
    Start();
    ASSERT_TRUE(RunTo(boss, 5));
    // Funnels of that class that the boss did not release count as well,
    // the other form's among them.
    for (int i = 0; i < k.existing; ++i) {
      Class(kNon)->CreateChip(others, boss, At(-5.0f + i, 5.0f));
    }
    const int before = CountOf(own);
    boss->State = f.head;
    Frame();
    EXPECT_EQ(boss->State, k.pairs ? f.head + 1 : f.head + 6);
    EXPECT_EQ(Played(SoundOf(f.releaseSound)), k.pairs > 0);
    std::vector<int> pairFrames;
    bool otherSounds = Played(SoundOf(other.releaseSound));
    int frames = 0;
    while (boss->State != f.head + 6 && frames < 200) {
      const int n = CountOf(own);
      Frame();
      ++frames;
      if (Played(SoundOf(f.pairSound))) pairFrames.push_back(frames);
      otherSounds = otherSounds || Played(SoundOf(other.releaseSound)) || Played(SoundOf(other.pairSound));
      if (CountOf(own) != n) {
        ASSERT_EQ(CountOf(own), n + 2);
        const std::vector<Chip*> all = ChipsOf(own);
        const Chip* a = all[all.size() - 2];
        const Chip* b = all[all.size() - 1];
        EXPECT_EQ(a->Parent, boss);
        EXPECT_EQ(b->Parent, boss);
        EXPECT_FLOAT_EQ(a->X(), boss->X() - 1.5f);
        EXPECT_FLOAT_EQ(a->Y(), boss->Y() + 1.4f);
        EXPECT_FLOAT_EQ(b->X(), boss->X() + 1.7f);
        EXPECT_FLOAT_EQ(b->Y(), boss->Y() + 1.4f);
        EXPECT_EQ(a->Z(), 0.0f);
      }
    }
    ASSERT_EQ(boss->State, f.head + 6);
    EXPECT_FALSE(otherSounds);
    ASSERT_EQ(int(pairFrames.size()), k.pairs);
    for (size_t i = 1; i < pairFrames.size(); ++i) EXPECT_EQ(pairFrames[i] - pairFrames[i - 1], f.pairFrames) << i;
    EXPECT_EQ(CountOf(own) - before, k.noChara ? 0 : 2 * k.pairs);
    EXPECT_EQ(CountOf(others), k.existing);
    // The count may end one above the wanted number.
    EXPECT_EQ(BW(boss).Count, k.existing + 2 * k.pairs);
    EXPECT_GE(BW(boss).Count, f.wanted);
  }
}

TEST_F(BossFightTest, DefeatDuringAMoveClosesItsMotionLevelsAndWaits) {
  struct Case {
    const char* step;  // F011
    float firstTilt;   // after the first frame of levelling
  };
  // The hit frame's move tilts on to -20 (step 5), which then levels in
  // steps of 5; a step of 0 or below snaps level at once.
  const Case cases[] = {{"5", -15.0f}, {"0", 0.0f}, {"-2", 0.0f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.step);
    ClearScene();
    Chip* boss = PlaceBoss({{"I012", "10"}, {"I027", "6"}, {"F011", k.step}}, 0.0f, -4.0f);
    Start();
    ASSERT_TRUE(RunTo(boss, 5));
    // A move up and to the right, cruising, the backward loop playing.
    BossWork& w = BW(boss);
    boss->State = 13;
    w.TargetX = 10.0f;
    w.TargetY = 6.0f;
    w.MoveLength = std::hypot(10.0f, 10.0f);
    w.DirX = w.DirY = std::sqrt(0.5f);
    w.MovingRight = w.MovingUp = 1;
    w.Phase = w.PrevPhase = 1;
    w.Speed = 0.3f;
    w.LastShare = INFINITY;
    Frames(3);
    EXPECT_EQ(boss->MotionRequest, m.back[1]);
    w.Tilt = -15.0f;

    Shoot(boss, 50);
    Frame();
    ASSERT_EQ(boss->State, 20);
    EXPECT_EQ(boss->BossForm, 2);
    Frame();  // 20
    Frame();  // 21: the closing motion of the backward list
    ASSERT_EQ(boss->State, 22);
    EXPECT_EQ(w.Phase, m.back[2]);
    const plat::Vec3 stop = boss->Pos();
    int frames = 0;
    std::vector<float> tilts;
    while (boss->State == 22 && frames < 50) {
      Frame();
      ++frames;
      tilts.push_back(w.Tilt);
      EXPECT_EQ(boss->MotionRequest, m.back[2]);
    }
    EXPECT_EQ(boss->State, 23);
    // The stop motion takes longer than the levelling here.
    EXPECT_GE(frames, 4);
    EXPECT_EQ(tilts.front(), k.firstTilt);
    EXPECT_EQ(w.Tilt, 0.0f);
    // Level again: the drawn rotation is the placement's.
    mgr.ClearReqChara();
    Frame();
    const ReqChara* drawn = DrawnBoss(boss);
    ASSERT_NE(drawn, nullptr);
    EXPECT_NEAR(drawn->World.m[1][1], 1.0f, 1e-6);
    EXPECT_NEAR(drawn->World.m[1][2], 0.0f, 1e-6);
    EXPECT_EQ(boss->Pos().x, stop.x);  // it stops where it was beaten
    EXPECT_EQ(boss->Pos().y, stop.y);
    // Then the second form waits I027 frames with its wait motion.
    ASSERT_TRUE(RunTo(boss, 26, 5));
    EXPECT_EQ(boss->MotionRequest, m.wait);
    int waited = 0;
    while (boss->State == 26 && waited < 50) {
      Frame();
      ++waited;
    }
    EXPECT_EQ(boss->State, 27);
    EXPECT_EQ(waited, 7);
    EXPECT_EQ(boss->HitPoints, 500);
  }
}

TEST_F(BossFightTest, BeamVolleyAndSabreDashPlayTheirMotionsAndSounds) {
  const int32_t beam = MakeChara(kShot00, {{"F000", "0.4"}, {"F001", "999"}});
  Chip* boss = PlaceBoss({{"I006", std::to_string(beam)}, {"I007", "3"}, {"F018", "0.5"}}, 6.0f,
                         2.0f);
  Start();
  ASSERT_TRUE(RunTo(boss, 5));
  const plat::Vec3 at = boss->Pos();

  // The volley: the warning sound, the before motion, then per beam the
  // sound, a beam at the boss's world and the after motion; the closing one.
  boss->State = 15;
  std::vector<int32_t> motions;
  std::vector<int> beamFrames;
  int frames = 0;
  while (boss->State != 11 && frames < 200) {
    Frame();
    ++frames;
    if (frames == 1) {
      EXPECT_TRUE(Played(SoundOf(32)));
    }
    if (motions.empty() || motions.back() != boss->MotionRequest) {
      motions.push_back(boss->MotionRequest);
    }
    if (Played(SoundOf(33))) beamFrames.push_back(frames);
  }
  ASSERT_EQ(boss->State, 11);
  EXPECT_EQ(motions, (std::vector<int32_t>{m.neutral, m.beam[0], m.beam[1], m.beam[2]}));
  EXPECT_EQ(beamFrames.size(), 3u);
  ASSERT_EQ(CountOf(beam), 3);
  for (const Chip* b : ChipsOf(beam)) {
    EXPECT_EQ(b->Parent, nullptr);
    EXPECT_EQ(b->StartMatrix.m[3][0], at.x);
    EXPECT_EQ(b->StartMatrix.m[3][1], at.y);
  }
  // The beams fly off to the left.
  EXPECT_LT(ChipsOf(beam)[0]->X(), at.x);

  struct Case {
    const char* name;
    float shipX;  // NAN: no ship
    bool strikes;
  };
  const Case cases[] = {{"ship ahead", -1.0f, true}, {"no ship", NAN, false},
                        {"ship behind", 12.0f, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ClearScene();
    // About 10 after the entry: the ship at -1 is more than 8 ahead at first.
    Chip* b = PlaceBoss({{"F018", "0.5"}, {"F019", "0.2"}}, 14.0f, 2.0f);
    Chip* s = std::isnan(k.shipX) ? nullptr : Place(ship, k.shipX, 2.0f);
    Start();
    ASSERT_TRUE(RunTo(b, 5));
    b->BossForm = 2;
    b->State = 37;
    Frame();
    EXPECT_TRUE(Played(SoundOf(36)));
    std::vector<int32_t> seen;
    bool dashSound = false;
    float strikeX = NAN;
    while (b->State != 40 && seen.size() < 400) {
      Frame();
      dashSound = dashSound || Played(SoundOf(37));
      if (BW(b).Phase == 1 && std::isnan(strikeX)) strikeX = b->X();
      if (seen.empty() || seen.back() != b->MotionRequest) seen.push_back(b->MotionRequest);
    }
    ASSERT_EQ(b->State, 40);
    EXPECT_TRUE(dashSound);
    EXPECT_LT(b->X(), record.InnerField.left);
    EXPECT_GT(b->X(), record.InnerField.left - 0.6f);
    // Wind-up, dash start, dash loop; the strike once the ship is less than
    // 8 ahead, then the dash loop again.
    std::vector<int32_t> want = {m.sabre[0], m.sabre[1], m.sabre[2]};
    if (k.strikes) want.insert(want.end(), {m.sabre[3], m.sabre[2]});
    EXPECT_EQ(seen, want);
    if (k.strikes) {
      EXPECT_LT(strikeX, s->X() + 8.0f);
      EXPECT_GT(strikeX, s->X() + 8.0f - 0.5f);
    }
    // The way back: turn, backward loop, to the middle of the range less one.
    seen.clear();
    while (b->State != 33 && seen.size() < 400) {
      Frame();
      if (seen.empty() || seen.back() != b->MotionRequest) seen.push_back(b->MotionRequest);
    }
    ASSERT_EQ(b->State, 33);
    EXPECT_EQ(seen, (std::vector<int32_t>{m.sabre[2], m.sabre[4], m.back[1], m.back[2]}));
    EXPECT_GT(b->X(), 4.5f);
    EXPECT_LT(b->X(), 4.5f + 0.25f);
    EXPECT_NEAR(b->Y(), 2.0f, 1e-5);
  }
}

// Whole fights on a fake clock (16 and 17 ms frames through the frame timer)
// with the ship weaving on the left, at every picture size.
struct Ending {
  const char* name;
  bool beatFirst;   // shot down during the first form's first beam volley
  bool beatSecond;  // shot down during the second form's first dash
};
void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

struct PictureSize {
  int32_t width, height;
};
void PrintTo(const PictureSize& p, std::ostream* os) { *os << p.width << "x" << p.height; }

class BossWholeFightTest
    : public BossFightTest,
      public ::testing::WithParamInterface<std::tuple<Ending, PictureSize>> {
 protected:
  void Tick() {
    clock.clock.Advance(frame % 3 == 0 ? 17 : 16);
    timer.Tick();
    mgr.ClearReqChara();
    Step();
    CollectPlayed();
  }
};

// One form's fight as its states went: per attack cycle begun, per
// move-and-attack loop begun in it, the moves made. head is the form's cycle
// state (5 or 27); the loop head, pick and move follow it at 6, 7 and 8.
std::vector<std::vector<int>> FightShape(const std::vector<int32_t>& states, int32_t head) {
  std::vector<std::vector<int>> cycles;
  for (size_t i = 1; i < states.size(); ++i) {
    const int32_t from = states[i - 1], to = states[i];
    if (from == head && to != 43) cycles.emplace_back();
    if (cycles.empty()) continue;
    if (from == head + 6 && to == head + 7) cycles.back().push_back(0);
    if (to == head + 8 && !cycles.back().empty()) ++cycles.back().back();
  }
  return cycles;
}

TEST_P(BossWholeFightTest, RunsFromTheEntryToItsEnd) {
  const Ending& e = std::get<0>(GetParam());
  const PictureSize size = std::get<1>(GetParam());
  SCOPED_TRACE(e.name);
  camera.Init(size.width, size.height);
  const int32_t funnel = MakeFunnel(), funnel2 = MakeFunnel();
  const int32_t beam = MakeChara(kShot00, {{"F000", "0.6"}, {"F001", "0"}});
  const int32_t boom = MakeMark(0), after = MakeMark(0), flee = MakeMark(0);
  // The two forms count, time and move by their own parameters, each pair
  // of them distinct: hit points 40 and 70; 2 cycles of 1 loop of 3 moves,
  // and 1 cycle of 3 loops of 2 moves; 2 and 6 funnels (one pair, then two
  // pairs with the gap between them); a gap of 10 on the timer and of 8
  // frames; speeds 0.35 and 0.55; sounds on their own tracks.
  Chip* boss = PlaceBoss({{"I012", "40"},      {"I015", "70"},
                          {"I008", "2"},       {"I009", "1"},
                          {"I005", "3"},       {"I007", "2"},
                          {"I002", std::to_string(funnel)},
                          {"I003", "2"},       {"I004", "10"},
                          {"F009", "0.35"},    {"F017", "0.55"},
                          {"I010", "1"},       {"I011", "3"},
                          {"I019", "2"},       {"I016", std::to_string(funnel2)},
                          {"I017", "6"},       {"I018", "8"},
                          {"I027", "20"},      {"I006", std::to_string(beam)},
                          {"F016", "0.4"},     {"F018", "0.8"},
                          {"F019", "0.4"},     {"I021", std::to_string(boom)},
                          {"I025", std::to_string(after)},
                          {"I026", std::to_string(flee)}},
                         16.0f, 0.0f);
  Chip* s = Place(ship, -10.0f, 0.0f);
  record.Score = 0;
  Start();
  timer.Tick();

  std::vector<int32_t> states = {boss->State};
  std::set<uint32_t> beams;  // serials: the field deletes them as they leave
  std::vector<int32_t> drawnMotions;
  int frames = 0;
  bool shotFirst = false, shotSecond = false, sawZeroGauge = false;
  bool leftView = false;
  int lastPicks = 0, lastPicksLevel = 0;  // last moves of a loop, and those level with the ship
  float topSpeed[2] = {0.0f, 0.0f};       // in the first and the second form's move
  int32_t secondFormPoints = -1;          // at the form change
  std::map<int, std::vector<int>> heard;  // sound key -> frames it started in
  while (boss->Alive && frames < 20000) {
    // The ship weaves up and down on the left.
    s->World.m[3][1] = 5.0f * std::sin(float(frames) * 0.02f);
    const int32_t before = boss->State;
    const int32_t countBefore = BW(boss).Count;
    Tick();
    ++frames;
    if (states.empty() || states.back() != boss->State) states.push_back(boss->State);
    for (const Chip* c : record.ActChipList) {
      if (c && c->CharaIndex == beam) beams.insert(c->Serial);
    }
    if (const ReqChara* r = DrawnBoss(boss)) {
      if (drawnMotions.empty() || drawnMotions.back() != r->MotionSlot) {
        drawnMotions.push_back(r->MotionSlot);
      }
    }
    // The last pick of each loop takes the ship's height.
    for (const auto& [pick, moves] : {std::pair{12, 3}, std::pair{34, 2}}) {
      if (before == pick && boss->State == pick + 1 && countBefore + 1 == moves) {
        ++lastPicks;
        lastPicksLevel += BW(boss).TargetY == s->Y() ? 1 : 0;
      }
    }
    if (boss->State == 13) topSpeed[0] = std::max(topSpeed[0], BW(boss).Speed);
    if (boss->State == 35) topSpeed[1] = std::max(topSpeed[1], BW(boss).Speed);
    if (boss->State == 20) secondFormPoints = boss->HitPoints;
    for (int k = 32; k <= 41; ++k)
      if (Played(SoundOf(k))) heard[k].push_back(frames);
    if (e.beatFirst && !shotFirst && boss->State == 17) {
      Shoot(boss, 40);
      shotFirst = true;
    }
    if (e.beatSecond && !shotSecond && boss->State == 39) {
      Shoot(boss, 70);
      shotSecond = true;
    }
    if (boss->State == 44) {
      sawZeroGauge = boss->HitPoints == 0 && boss->BossForm == 2;
      Shoot(boss, 40);  // absorbed
      leftView = leftView || !record.IsOnScreen(boss->X(), boss->Y(), 0.0f);
    }
  }
  ASSERT_FALSE(boss->Alive) << "still fighting in state " << boss->State;
  EXPECT_GT(lastPicks, 0);
  EXPECT_EQ(lastPicksLevel, lastPicks);

  auto contains = [&](std::vector<int32_t> seq) {
    return std::search(states.begin(), states.end(), seq.begin(), seq.end()) != states.end();
  };
  // Entry, wait and the first cycle's release of one pair.
  EXPECT_TRUE(contains({0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13}));
  const bool secondForm = e.beatFirst;
  // Each form's cycles, loops and moves, by its own counts.
  using Shape = std::vector<std::vector<int>>;
  const Shape first = secondForm ? Shape{{3}} : Shape{{3}, {3}};
  const Shape second = !secondForm ? Shape{} : e.beatSecond ? Shape{{2}} : Shape{{2, 2, 2}};
  EXPECT_EQ(FightShape(states, 5), first);
  EXPECT_EQ(FightShape(states, 27), second);
  EXPECT_FLOAT_EQ(topSpeed[0], 0.35f);
  EXPECT_FLOAT_EQ(topSpeed[1], secondForm ? 0.55f : 0.0f);
  EXPECT_EQ(boss->BossGaugeA, 40);
  EXPECT_EQ(boss->BossGaugeB, 70);
  EXPECT_EQ(secondFormPoints, secondForm ? 70 : -1);
  // Each form's release sounds: the first form's one release of one pair
  // (its second cycle finds its funnels still out); the second form's one
  // release of two pairs, 8 frames between them and the pair state run
  // twice in between, whatever the speed factor.
  auto count = [&](int key) { return heard[key].size(); };
  EXPECT_EQ(count(34), 1u);
  EXPECT_EQ(count(35), 1u);
  EXPECT_EQ(count(40), secondForm ? 1u : 0u);
  ASSERT_EQ(count(41), secondForm ? 2u : 0u);
  if (secondForm) {
    EXPECT_EQ(heard[41][1] - heard[41][0], 8 + 2);
  }
  if (!secondForm) {
    // A loop: moves, levelling, a volley of two beams, the next loop.
    EXPECT_TRUE(contains({13, 12, 14, 15, 16, 17, 18, 17, 18, 17, 19, 11}));
    // Two cycles: the funnels are still out, so the second skips the
    // release, and then the first form escapes.
    EXPECT_TRUE(contains({19, 11, 5, 11, 12}));
    EXPECT_TRUE(contains({19, 11, 5, 43, 44}));
    EXPECT_EQ(CountOf(funnel), 2);
    EXPECT_EQ(CountOf(funnel2), 0);
  } else {
    // Beaten as its first beam leaves: the closing motion of the volley.
    EXPECT_TRUE(contains({13, 12, 14, 15, 16, 17, 20, 21, 22, 23}));
    EXPECT_TRUE(contains({23, 24, 25, 26, 27}));
    // The second form's funnels top the first form's two up to six.
    EXPECT_TRUE(contains({26, 27, 28, 29, 30, 29, 31, 32, 33, 34, 35}));
    EXPECT_EQ(CountOf(funnel2), 4);
    EXPECT_EQ(CountOf(funnel), 2);
    // Moves, levelling, the sabre, the way back and the next loop head.
    EXPECT_TRUE(contains({35, 34, 36, 37, 38, 39}));
    if (!e.beatSecond) {
      EXPECT_TRUE(contains({39, 40, 41, 42, 33, 34}));
      EXPECT_TRUE(contains({39, 40, 41, 42, 33, 27, 43, 44}));  // out of cycles: escape
    }
  }
  if (e.beatSecond) {
    EXPECT_EQ(states.back(), 45);
    EXPECT_EQ(record.AltEnding, 1);
    EXPECT_EQ(record.Score, 5000);
    EXPECT_EQ(CountOf(boom), 1);
    EXPECT_EQ(CountOf(after), 1);
    EXPECT_EQ(CountOf(flee), 0);
    EXPECT_LT(frames, 3000);
  } else {
    // It flew off to the right and the field took it out.
    EXPECT_EQ(states.back(), 44);
    EXPECT_TRUE(sawZeroGauge);
    EXPECT_TRUE(leftView);
    EXPECT_EQ(boss->HitPoints, 0);
    EXPECT_EQ(record.AltEnding, 0);
    EXPECT_EQ(record.Score, 0);
    EXPECT_EQ(CountOf(flee), 1);
    EXPECT_EQ(CountOf(boom), 0);
    EXPECT_GT(boss->X(), record.OuterField.right);
  }
  // Beams: two per loop of the first form; one before it is beaten.
  EXPECT_EQ(beams.size(), secondForm ? 1u : 4u);
  // What the player saw: the boss drawn in every motion that never waits on
  // chance (the start of a forward or backward move depends on the picks).
  std::vector<int32_t> shown = {m.neutral,    m.fwd[1],  m.fwd[2], m.release[0],
                                m.release[1], m.release[2], m.beam[0], m.beam[2]};
  if (!secondForm) shown.push_back(m.beam[1]);
  if (secondForm) shown.insert(shown.end(), {m.wait, m.sabre[0], m.sabre[1]});
  if (secondForm && !e.beatSecond) {
    shown.insert(shown.end(), {m.sabre[2], m.sabre[3], m.sabre[4], m.back[1], m.back[2]});
  }
  if (!e.beatSecond) shown.push_back(m.back[0]);  // the escape
  for (const int32_t id : shown) {
    EXPECT_NE(std::find(drawnMotions.begin(), drawnMotions.end(), id), drawnMotions.end())
        << "motion " << id << " never drawn; " << ::testing::PrintToString(drawnMotions);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, BossWholeFightTest,
    ::testing::Combine(::testing::Values(Ending{"FirstFormEscapes", false, false},
                                         Ending{"SecondFormEscapes", true, false},
                                         Ending{"Destroyed", true, true}),
                       ::testing::Values(PictureSize{1280, 720}, PictureSize{960, 540},
                                         PictureSize{800, 450}, PictureSize{640, 360})),
    [](const ::testing::TestParamInfo<std::tuple<Ending, PictureSize>>& i) {
      const PictureSize p = std::get<1>(i.param);
      return std::string(std::get<0>(i.param).name) + "_" + std::to_string(p.width) + "x" +
             std::to_string(p.height);
    });

}  // namespace
