#include <cmath>
#include <string>
#include <vector>

#include "enemy_fixture.h"
#include "stage/act_services.h"

namespace {

using EnemyRandomTest = EnemyFixture;

// The hopping enemy against a reference of the generator: every pick draws
// x then y, points lie on the grid of the range relative to the scrolled
// screen, near points are drawn again, and after I001 hops it leaves.
TEST_F(EnemyRandomTest, HopsBetweenDrawnPointsOfTheScreenRangeThenLeaves) {
  struct Case {
    float left, right;
    bool full;  // run until it leaves
  };
  const Case cases[] = {
      {-5.0f, 5.0f, true},
      {0.2f, 0.7f, false},  // under one unit wide: x is always the left edge
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.left);
    ClearScene();
    frame = 0;
    Chip* enemy = Place(MakeEnemy(kZako06, {{"F000", std::to_string(k.left)},
                                            {"F001", std::to_string(k.right)},
                                            {"F005", "0"},
                                            {"I001", "3"},
                                            {"I003", std::to_string(shot)}},
                                  true),
                        1.0f, 1.0f);
    Start();
    record.ScrollVelocity = {0.05f, 0.0f, 0.0f};
    std::mt19937 ref = SyncedGenerator();
    int accepted = 0;
    std::vector<int> shots;
    for (int i = 0; i < (k.full ? 700 : 150) && enemy->State != 5; ++i) {
      const int state = enemy->State;
      const float px = enemy->X(), py = enemy->Y();
      const size_t before = record.ActChipList.size();
      Step();
      if (!CreatedOf(shot, before).empty()) shots.push_back(frame);
      const Zako06Work& w = enemy->WorkAs<Zako06Work>();
      if (state != 1) continue;
      const float cx = camera.m_Pos.x, cy = camera.m_Pos.y;
      const float left = k.left - cx, right = k.right - cx, top = 5.0f - cy, bottom = -5.0f - cy;
      const int32_t wide = int32_t(right - left), high = int32_t(top - bottom);
      const int32_t rx = int32_t(ref() >> 1), ry = int32_t(ref() >> 1);
      const float tx = left + (wide ? float(rx % wide) : 0.0f);
      const float ty = bottom + float(ry % high);
      ASSERT_EQ(w.TargetX, tx) << frame;
      ASSERT_EQ(w.TargetY, ty) << frame;
      // Stands still while picking (the scroll moves it with the screen).
      EXPECT_NEAR(enemy->X(), px - 0.05f, 1e-5);
      EXPECT_EQ(enemy->Y(), py);
      const float half = 0.5f * GetDistance3D({enemy->X(), enemy->Y(), 0}, {tx, ty, 0});
      EXPECT_EQ(enemy->State, half > 2.0f ? 2 : 1);
      if (half > 2.0f) ++accepted;
    }
    if (k.full) {
      ASSERT_EQ(enemy->State, 5);
      EXPECT_EQ(accepted, 3);
      // On its last course at the hop speed, relative to the screen.
      const Zako06Work w = enemy->WorkAs<Zako06Work>();
      const float px = enemy->X(), py = enemy->Y();
      Step();
      EXPECT_NEAR(enemy->X() - px, -0.2f * w.DirX - 0.05f, 1e-5);
      EXPECT_NEAR(enemy->Y() - py, -0.2f * w.DirY, 1e-5);
      for (int32_t f : RunAndCollect(130, shot)) shots.push_back(f);
      ASSERT_GE(shots.size(), 2u);
      EXPECT_EQ(shots[0], 62);
      EXPECT_EQ(shots[1], 124);
    }
  }
}

}  // namespace
