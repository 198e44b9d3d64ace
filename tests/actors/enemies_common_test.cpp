/*
 * Steps enemies through small scenes frame by frame and checks what happens when they are hit,
 * killed, fire, vanish or leave the field. A test builds an enemy chara with MakeEnemy, puts a
 * chip of it into the scene with Place, calls Start and then Step once per frame. The first frame
 * only sets an enemy up, so movement counts start at frame 2. New chips are found by noting the
 * size of record.ActChipList before a step and handing it to CreatedOf.
 */
#include <cmath>
#include <string>

#include "enemy_fixture.h"

namespace {

class EnemyCommonTest : public EnemyFixture {
 protected:
  void SetUp() override {
    EnemyFixture::SetUp();
    // The order matters: the first test picks the hit sound with I012 = 0 and the explosion sound
    // with I013 = 1, which are the places of these two defs.
    for (const char* name : {"dmg.ogg", "boom.ogg"}) {
      sound.files[std::string("snd\\") + name] = ToneOgg(0.2);
      auto d = std::make_unique<SoundDef>();
      d->file = name;
      table.AddDef(std::move(d));
    }
  }
  int Requests(const char* name) { return sound.requests[std::string("snd\\") + name]; }
};

TEST_F(EnemyCommonTest, EveryEnemyTakesPlayerShotsFlashesExplodesAndScores) {
  const int32_t boom = MakeChara(kNon);
  const int32_t playerShot = MakeChara(kNon);
  DX9_CChara* ps = mgr.GetChara(playerShot);
  ps->GameInt[0] = 2;  // player shot
  ps->GameInt[3] = 1;  // attack power
  ps->GameFlag[3] = true;
  const int32_t prey = MakeChara(kNon);
  mgr.GetChara(prey)->GameInt[0] = 7;
  // All classes share one mgr and record, so each pass has to reset the scene, the sound counts
  // and the score before the absolute values below can hold.
  for (int32_t cls = kZako00; cls <= kZako10; ++cls) {
    SCOPED_TRACE(cls);
    ClearScene();
    sound.mgr.ClearCache();  // so every play asks for its file again
    sound.requests.clear();
    record.Score = record.ExtendCount = 0;
    Params values{{"I015", std::to_string(boom)}, {"I012", "0"}, {"I013", "1"}};
    // This class hunts a target whose GameInt[0] equals I002. The prey carries 7; with no match
    // the enemy would vanish before the shots could be checked.
    if (cls == kZako08) values["I002"] = "7";
    const int32_t e = MakeEnemy(cls, values);
    DX9_CChara* ec = mgr.GetChara(e);
    ec->GameFlag[3] = true;
    ec->GameInt[2] = 2;  // hit points
    ec->GameInt[4] = 150;
    Chip* enemy = Place(e, 1.0f, 1.0f);
    enemy->HitPoints = 99;  // whatever a former life left
    Place(prey, 4.0f, 4.0f);
    clock.clock.Advance(100);
    Start();

    // The shot starts on top of the enemy, so the next step already hits: 2 hit points less attack
    // power 1 leaves 1.
    Chip* first = Class(kNon)->CreateChip(playerShot, nullptr, At(enemy->X(), enemy->Y()));
    Step();
    EXPECT_EQ(enemy->HitPoints, 1);
    EXPECT_TRUE(enemy->Alive);
    EXPECT_FALSE(first->Alive);  // not piercing
    EXPECT_EQ(enemy->Colour[0], 3.0f);
    EXPECT_EQ(enemy->Colour[1], 0.0f);
    EXPECT_EQ(Requests("dmg.ogg"), 1);
    EXPECT_EQ(Requests("boom.ogg"), 0);

    // With no new hit the flash lasts a single frame, and the colour is back to 1 in this step.
    Step();
    EXPECT_EQ(enemy->Colour[0], 1.0f);
    EXPECT_EQ(enemy->Colour[1], 1.0f);

    clock.clock.Advance(100);
    Class(kNon)->CreateChip(playerShot, nullptr, At(enemy->X(), enemy->Y()));
    // Taken after the second shot is created, so only chips made during the step itself count as
    // the blast. That shot takes the last hit point, 1 - 1 = 0.
    const size_t before = record.ActChipList.size();
    Step();
    EXPECT_FALSE(enemy->Alive);
    EXPECT_EQ(record.Score, 150);
    EXPECT_EQ(record.ExtendCount, 150);
    EXPECT_EQ(Requests("boom.ogg"), 1);
    const std::vector<Chip*> blast = CreatedOf(boom, before);
    ASSERT_EQ(blast.size(), 1u);
    // At the enemy's position, without its rotation or scale, and no parent.
    EXPECT_EQ(blast[0]->X(), enemy->X());
    EXPECT_EQ(blast[0]->Y(), enemy->Y());
    EXPECT_EQ(blast[0]->World.m[0][0], 1.0f);
    EXPECT_EQ(blast[0]->World.m[0][1], 0.0f);
    EXPECT_EQ(blast[0]->Parent, nullptr);
  }
}

TEST_F(EnemyCommonTest, StraightEnemyFiresOnItsIntervalAndFliesAtItsAngle) {
  struct Case {
    float speed;
    bool withShot;
    float angle;
    bool faces;
    std::vector<int> fires;  // frames after the scene start (1 is the set-up frame)
  };
  // The limit is tested before the timer advances. At speed 1 it takes 21 frames to reach 21 and
  // one more to fire, so shots come 22 apart, first on 1 + 22 = 23. At speed 2 it takes 11 frames
  // plus one, so 12 apart, first on 13.
  const Case cases[] = {
      {1.0f, true, 0.0f, false, {23, 45, 67}},   // the timer passes at 21
      {1.0f, false, 90.0f, true, {23, 45, 67}},  // no chara: the timer still resets
      {2.0f, true, 180.0f, true, {13, 25, 37, 49, 61}},  // twice as fast
      {1.0f, true, -90.0f, false, {23, 45, 67}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.angle) + " speed " + std::to_string(k.speed));
    ClearScene();
    SetSpeed(k.speed);
    frame = 0;
    const int32_t e = MakeEnemy(kZako00, {{"F001", std::to_string(k.angle)},
                                          {"I001", k.withShot ? std::to_string(shot) : "-1"}},
                                k.faces);
    plat::Matrix placed;
    plat::MatrixRotationZ(&placed, 0.3f);
    placed.m[3][0] = 2.0f;
    Chip* enemy = Place(e, placed);
    Start();
    std::vector<int> fired;
    for (int i = 0; i < 70; ++i) {
      const size_t before = record.ActChipList.size();
      Step();
      for (Chip* c : CreatedOf(shot, before)) {
        fired.push_back(frame);
        EXPECT_EQ(c->Parent, enemy);
        EXPECT_EQ(c->X(), enemy->X());
      }
      // Without a shot chara no chip shows the firing, so the timer reset is checked instead. The
      // remainder picks frames 23, 45 and 67; frame 1 also matches and is excluded as the set-up
      // frame.
      if (!k.withShot && frame % 22 == 1 && frame > 1) {
        EXPECT_EQ(enemy->Timer, 0.0f) << frame;
        fired.push_back(frame);
      }
    }
    EXPECT_EQ(fired, k.fires);
    // 69 moving frames after the set-up frame.
    const float a = k.angle * 3.1415927f / 180.0f;
    EXPECT_NEAR(enemy->X(), 2.0f - 0.2f * std::cos(a) * k.speed * 69, 1e-3);
    EXPECT_NEAR(enemy->Y(), -0.2f * std::sin(a) * k.speed * 69, 1e-3);
    const float facing = k.faces ? a : 0.3f;  // else the placed rotation stays
    EXPECT_NEAR(enemy->World.m[0][0], std::cos(facing), 1e-5);
    EXPECT_NEAR(enemy->World.m[0][1], std::sin(facing), 1e-5);
  }
}

TEST_F(EnemyCommonTest, VanishingEnemyFiresOnceAndTurnsIntoItsCharaWithoutScore) {
  const int32_t gone = MakeChara(kNon);
  const int32_t e =
      MakeEnemy(kZako01, {{"I001", std::to_string(shot)}, {"I014", std::to_string(gone)}});
  plat::Matrix placed;
  plat::MatrixScaling(&placed, 2, 2, 2);
  plat::Matrix turn;
  plat::MatrixRotationZ(&turn, 0.5f);
  // Scale first, then turn; the position is written afterwards so that neither of them moves it.
  plat::MatrixMultiply(&placed, &placed, &turn);
  placed.m[3][0] = 10.0f;
  Chip* enemy = Place(e, placed);
  Start();
  float lastX = enemy->X();
  int moves = 0;
  std::vector<int> shots, vanish;
  for (int i = 0; i < 80 && enemy->Alive; ++i) {
    const size_t before = record.ActChipList.size();
    Step();
    if (!CreatedOf(shot, before).empty()) shots.push_back(frame);
    if (!CreatedOf(gone, before).empty()) vanish.push_back(frame);
    if (enemy->X() != lastX) ++moves;
    lastX = enemy->X();
  }
  EXPECT_EQ(shots, std::vector<int>{33});
  // Frames 2 to 73 move, which makes 72; frame 74 replaces the enemy without moving it.
  EXPECT_EQ(moves, 72);
  EXPECT_EQ(vanish, std::vector<int>{74});
  EXPECT_FALSE(enemy->Alive);
  EXPECT_EQ(record.Score, 0);
  const Chip* rest = CreatedOf(gone)[0];
  // The replacement takes over the full matrix, scale and rotation included, unlike an explosion,
  // which takes the position alone.
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(rest->World.m[r][c], enemy->World.m[r][c]);
  }
  EXPECT_EQ(rest->Parent, nullptr);
}

TEST_F(EnemyCommonTest, EnemyLeavesPlayOnceItIsPastTheOuterField) {
  // Starts just inside the view, whose left edge is -14.24. At 0.05 per frame the 6.936 units to
  // the limit take 139 moves, well within the 200 steps.
  Chip* enemy = Place(MakeEnemy(kZako00, {{"F000", "0.05"}}, false, true), -14.0f, 0.0f);
  Start();
  for (int i = 0; i < 200 && enemy->Alive; ++i) Step();
  EXPECT_FALSE(enemy->Alive);
  EXPECT_TRUE(enemy->Seen);
  // Outer field left edge -14.24 - 0.2 x 28.48, less the bound radius 1.
  EXPECT_LT(enemy->X(), -20.936f);
  // The slack of 0.06 is just over one step, so the enemy has to go on the first frame past the
  // limit.
  EXPECT_GT(enemy->X(), -20.936f - 0.06f);
  EXPECT_EQ(record.Score, 0);
}

}  // namespace
