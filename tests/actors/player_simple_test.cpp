#include "player_fixture.h"

namespace {

using SimpleShipTest = PlayerFixture;

TEST_F(SimpleShipTest, ShotsWhileZIsHeldCountFramesNotTime) {
  struct Case {
    float factor;
    std::vector<int> pattern;  // 1 held, 0 released, per frame
    std::vector<int> fires;
  };
  const Case cases[] = {
      {1, std::vector<int>(14, 1), {0, 6, 12}},
      {2, std::vector<int>(14, 1), {0, 6, 12}},  // the same at 30 frames per second
      {1, {1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1}, {0, 4, 10}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.factor);
    ClearScene();
    ReleaseAll();
    timer.m_SpeedFactor = k.factor;
    const int32_t shot = MakeMark(0);
    plat::Matrix start;
    plat::MatrixRotationZ(&start, 0.5f);
    start.m[3][0] = 1;
    Place(MakeChara(kPlayer01, {{"I002", std::to_string(shot)}, {"I003", "5"}, {"I001", "3"}}), start);
    Start();
    Frame();
    std::vector<int> fires;
    for (size_t f = 0; f < k.pattern.size(); ++f) {
      Hold('Z', k.pattern[f] != 0);
      const int before = CountOf(shot);
      Frame();
      if (CountOf(shot) > before) fires.push_back(int(f));
    }
    EXPECT_EQ(fires, k.fires);
    const Chip* s = ChipsOf(shot)[0];
    EXPECT_EQ(s->Parent, nullptr);
    EXPECT_FLOAT_EQ(s->World.m[0][1], std::sin(0.5f));  // a copy of the ship's matrix
    EXPECT_FLOAT_EQ(s->X(), 1.0f);
  }
}

TEST_F(SimpleShipTest, SpeedStepsCycleOnCAndMovementIsPerFrame) {
  timer.m_SpeedFactor = 2;  // not applied to this ship
  // The step count, the range edges and the shot interval share defaults:
  // each its own value here.
  Chip* c = Place(MakeChara(kPlayer01, {{"F000", "-4.5"}, {"F001", "100"}, {"F002", "3"},
                                        {"F003", "-2"}, {"I001", "4"}, {"I003", "7"}}));
  Start();
  Frame();
  std::vector<float> speeds;
  for (int i = 0; i < 5; ++i) {
    Hold('C');
    Frame();
    Hold('C', false);
    const float x0 = c->X();
    Hold(plat::kVkRight);
    Frame();
    Hold(plat::kVkRight, false);
    speeds.push_back(c->X() - x0);
  }
  const std::vector<float> want{0.3f, 0.4f, 0.5f, 0.2f, 0.3f};  // four steps
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(speeds[i], want[i], 1e-5) << i;
  // Diagonals cover the same distance; the range holds at each edge.
  const float x0 = c->X(), y0 = c->Y();
  Hold(plat::kVkUp);
  Hold(plat::kVkRight);
  Frame();
  EXPECT_NEAR(std::hypot(c->X() - x0, c->Y() - y0), 0.3f, 1e-5);
  ReleaseAll();
  const struct {
    int key;
    bool horizontal;
    float edge;
  } edges[] = {{plat::kVkLeft, true, -4.5f}, {plat::kVkUp, false, 3.0f}, {plat::kVkDown, false, -2.0f}};
  for (const auto& e : edges) {
    Hold(e.key);
    Frames(80);
    Hold(e.key, false);
    EXPECT_FLOAT_EQ(e.horizontal ? c->X() : c->Y(), e.edge) << e.key;
  }
}

}  // namespace
