/*
 * Drives one ship chara with scripted keys, frame by frame, and checks where it goes, how fast,
 * which way it faces, how far it tilts and which motion it asks for. A test places the ship, calls
 * Start and spends one frame on the set-up before it holds a key, so the frames after that are the
 * ones measured. The table tests clear the scene and release the keys for each row, because the
 * scene, record, timer and keys belong to the fixture and carry over from row to row. The last
 * test calls the classes directly with a chip that has no chara.
 */
#include "player_fixture.h"

namespace {

using PlayerMoveTest = PlayerFixture;
using plat::kVkDown;
using plat::kVkLeft;
using plat::kVkRight;
using plat::kVkUp;

TEST_F(PlayerMoveTest, DirectionKeysMoveTheShipAtTheSameSpeedInEveryDirection) {
  struct Case {
    std::vector<int> held;
    int32_t speedMode;
    float factor;
    float dx, dy;  // in units of the speed
    int32_t inputH;
  };
  // A diagonal is shortened to unit length: at speed 0.25 each axis moves 0.25 x 0.7071, about
  // 0.177, so the ship covers 0.25 in all.
  const float d = 1.0f / std::sqrt(2.0f);
  const Case cases[] = {
      {{}, 0, 1, 0, 0, 0},
      {{kVkUp}, 0, 1, 0, 1, 0},
      {{kVkDown}, 0, 1, 0, -1, 0},
      {{kVkLeft}, 0, 1, -1, 0, -1},
      {{kVkRight}, 0, 1, 1, 0, 1},
      {{kVkUp, kVkLeft}, 0, 1, -d, d, -1},
      {{kVkDown, kVkLeft}, 0, 1, -d, -d, -1},
      {{kVkUp, kVkRight}, 0, 1, d, d, 1},
      {{kVkDown, kVkRight}, 0, 1, d, -d, 1},
      {{kVkLeft, kVkRight}, 0, 1, 0, 0, 0},          // opposites cancel
      {{kVkUp, kVkDown, kVkLeft}, 0, 1, 0, 0, 0},    // bits 7: no move
      {{kVkRight}, 1, 1, 2, 0, 1},                    // high speed: F005 = 2 x F004
      {{kVkUp, kVkRight}, 0, 2, 2 * d, 2 * d, 1},     // scaled by the speed factor
  };
  // The expected offsets are multiples of F004. High speed gives 2 x 0.25 = 0.5, and the row with
  // speed factor 2 gives about 0.354 on each axis.
  const int32_t ship = MakeShip({{"F004", "0.25"}, {"F005", "0.5"}});
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::PrintToString(k.held) + " mode " + std::to_string(k.speedMode));
    ClearScene();
    ReleaseAll();
    record.SpeedMode = k.speedMode;
    // Mode and factor outlive ClearScene, so every row sets both, also where it wants the plain
    // values.
    timer.m_SpeedFactor = k.factor;
    Chip* c = Place(ship, 1, 1);
    Start();
    Frame();  // set-up
    for (int vk : k.held) Hold(vk);
    Frame();
    EXPECT_NEAR(c->X(), 1 + k.dx * 0.25f, 1e-6);
    EXPECT_NEAR(c->Y(), 1 + k.dy * 0.25f, 1e-6);
    EXPECT_EQ(PW(c).InputH, k.inputH);
    EXPECT_EQ(PW(c).LastInputH, k.held.empty() ? 0 : k.inputH);
    ReleaseAll();
    // One frame with no key down separates the two fields: after Right, LastInputH still has to
    // read 1.
    Frame();
    EXPECT_EQ(PW(c).LastInputH, k.held.empty() ? 0 : k.inputH);  // kept without input
  }
}

TEST_F(PlayerMoveTest, RangeIsClampedRightEdgeLastAndFollowsTheCamera) {
  struct Case {
    const char *l, *r, *t, *b;
    float camX, camY;
    float x0, y0;
    std::vector<int> held;
    float x, y;
  };
  // The rows with crossed edges pin the order of the clamps. With left 2 and right 1, x goes from
  // 0 up to 2 and then down to 1; the right edge applied first would leave it at 2. Likewise y
  // ends on the bottom edge, 1, and not on the top edge, -1.
  const Case cases[] = {
      {"-5", "5", "5", "-5", 0, 0, 4.95f, 0, {kVkRight}, 5, 0},  // F004 0.2
      {"-5", "5", "5", "-5", 0, 0, 0, -4.95f, {kVkDown}, 0, -5},
      {"2", "1", "5", "-5", 0, 0, 0, 0, {}, 1, 0},           // left > right: x = right
      {"-5", "5", "-1", "1", 0, 0, 0, 0, {}, 0, 1},          // top < bottom: y = bottom
      {"-5", "5", "5", "-5", 3, 0, 1.95f, 0, {kVkRight}, 2, 0},  // edges 3 smaller in x
      {"-5", "5", "5", "-5", 0, -2, 0, 6.95f, {kVkUp}, 0, 7},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.l) + " " + k.r + " cam " + std::to_string(k.camX));
    ClearScene();
    ReleaseAll();
    // The camera position is subtracted from the edges. Camera Y -2 puts the top edge at 5 + 2 =
    // 7, so a ship at 6.95 that steps 0.2 up stops at 7.
    scene->CameraPosition = {k.camX, k.camY, 0};
    Chip* c =
        Place(MakeShip({{"F000", k.l}, {"F001", k.r}, {"F002", k.t}, {"F003", k.b}}), k.x0, k.y0);
    Start();
    Frame();
    for (int vk : k.held) Hold(vk);
    Frame();
    // The first held frame already reaches the edge; the second shows that the ship stays there
    // while the key is still down.
    Frame();
    EXPECT_NEAR(c->X(), k.x, 1e-5);
    EXPECT_NEAR(c->Y(), k.y, 1e-5);
  }
}

TEST_F(PlayerMoveTest, SpeedKeyTogglesTheRecordsModeAndFacingKeyTurnsWithItsMotion) {
  // The turns have two frames and the normal motions four. The frame count further down depends on
  // the length of the left turn.
  const int32_t turnL = AddMotion(2), turnR = AddMotion(2), normL = AddMotion(4),
                normR = AddMotion(4);
  Chip* c = Place(MakeShip({{"F004", "0.1"},
                            {"F005", "0.3"},
                            {"I030", std::to_string(turnL)},
                            {"I031", std::to_string(turnR)},
                            {"I020", std::to_string(normL)},
                            {"I025", std::to_string(normR)}}));
  Start();
  Frame();
  EXPECT_EQ(c->MotionRequest, normR);
  // S: mode 1, then back to 0; held, it changes once.
  Hold('S');
  Frame();
  EXPECT_EQ(record.SpeedMode, 1);
  EXPECT_FLOAT_EQ(PW(c).Speed, 0.3f);
  // MakeShip gives parameter I042 the sound 42 - 32 = 10, and I043, heard at the turn below, the
  // sound 11.
  EXPECT_TRUE(Played(10));
  Frame();
  EXPECT_EQ(record.SpeedMode, 1);
  Hold('S', false);
  // This frame with S up is needed: the mode changes on a new press, and without it the next Hold
  // would count as the same one.
  Frame();
  Hold('S');
  Frame();
  EXPECT_EQ(record.SpeedMode, 0);
  EXPECT_FLOAT_EQ(PW(c).Speed, 0.1f);
  Hold('S', false);

  // A: facing left, the left turn motion once, then the left set.
  Hold('A');
  Frame();
  EXPECT_EQ(PW(c).Facing, 0);
  EXPECT_TRUE(Played(11));
  EXPECT_EQ(c->MotionRequest, turnL);
  EXPECT_EQ(PW(c).MotionSide, 0);
  Hold('A', false);
  int frames = 0;
  // MotionSide is 0 while the turn motion plays. The bound of 10 ends the loop if the side never
  // changes, and the checks below then fail.
  while (PW(c).MotionSide == 0 && frames < 10) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(PW(c).MotionSide, -1);
  EXPECT_EQ(frames, 4);  // the turn's two frames, its end, then the call that reports it
  Frame();
  EXPECT_EQ(c->MotionRequest, normL);

  // The mode lives in the record: a new start takes the high speed.
  record.SpeedMode = 1;
  Start();
  Frame();
  EXPECT_FLOAT_EQ(PW(c).Speed, 0.3f);
  // Unlike the mode, the facing does not outlast a start: the ship was turned left and faces right
  // again.
  EXPECT_EQ(PW(c).Facing, 1);
}

TEST_F(PlayerMoveTest, TiltStepsPerFrameToItsLimitAndBack) {
  struct Case {
    const char *limit, *step;
    int held;
    int holdFrames;
    std::vector<float> holding;   // tilt after each held frame
    std::vector<float> released;  // then after each frame without input
  };
  // The limit stops further steps but does not cut the value. With limit 30 and step 7 the tilt
  // goes from 28, still below 30, to 35 and stays there; on the way back it loses 7 a frame until
  // 0.
  const Case cases[] = {
      {"30", "5", kVkUp, 8, {-5, -10, -15, -20, -25, -30, -30, -30}, {-25, -20, -15, -10, -5, 0, 0}},
      {"30", "7", kVkDown, 6, {7, 14, 21, 28, 35, 35}, {28, 21, 14, 7, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.limit) + " " + k.step);
    ClearScene();
    ReleaseAll();
    timer.m_SpeedFactor = 2;  // the tilt is per frame, not scaled
    plat::Matrix start;
    plat::MatrixScaling(&start, 2, 2, 2);
    // The start scale of 2 shows up in the matrix checks below if the tilt rebuilds the rotation
    // without it, and speed 0 keeps the ship in place.
    Chip* c = Place(MakeShip({{"F009", k.limit}, {"F010", k.step}, {"F004", "0"}}), start);
    Start();
    Frame();
    Hold(k.held);
    for (float t : k.holding) {
      Frame();
      EXPECT_FLOAT_EQ(PW(c).Tilt, t);
    }
    ReleaseAll();
    for (float t : k.released) {
      Frame();
      EXPECT_FLOAT_EQ(PW(c).Tilt, t);
    }
    // The rotation is exactly the pitch; scale and position stay.
    Hold(k.held);
    Frame();
    // The tilt is back at 0 before this frame, so it is now one step: -5 or 7 degrees. For -5 the
    // second row must read about 1.992 and -0.174.
    const float a = PW(c).Tilt * 3.14159274f / 180.0f;
    EXPECT_NEAR(c->World.m[1][1], 2 * std::cos(a), 1e-5);
    EXPECT_NEAR(c->World.m[1][2], 2 * std::sin(a), 1e-5);
    EXPECT_NEAR(c->World.m[0][0], 2, 1e-6);
  }
}

TEST_F(PlayerMoveTest, MotionFollowsTheHorizontalInputAndFacing) {
  // Motions: the right set's normal, forward 1/2/3, backward 1/2/3.
  const int32_t n = AddMotion(3), f1 = AddMotion(2), f2 = AddMotion(3), f3 = AddMotion(2),
                b1 = AddMotion(2), b2 = AddMotion(3), b3 = AddMotion(2);
  // The third forward and backward motions come in F parameters, which hold fractions, so their
  // index has to be cut to a whole number before use.
  Chip* c = Place(MakeShip({{"F004", "0.01"},
                            {"I025", std::to_string(n)},
                            {"I026", std::to_string(f1)},
                            {"I027", std::to_string(f2)},
                            {"F013", std::to_string(f3) + ".7"},  // truncated
                            {"I028", std::to_string(b1)},
                            {"I029", std::to_string(b2)},
                            {"F014", std::to_string(b3)}}));
  Start();
  Frame();
  std::vector<int32_t> seen;
  auto run = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      Frame();
      // Only changes are stored, so seen gives the order of the motions and not how long each
      // lasted. The last run with Up adds nothing, because the normal motion is already the latest
      // entry.
      if (seen.empty() || seen.back() != c->MotionRequest) seen.push_back(c->MotionRequest);
    }
  };
  Hold(kVkRight);
  run(8);
  ReleaseAll();
  run(8);
  Hold(kVkLeft);
  run(8);
  ReleaseAll();
  run(8);
  Hold(kVkUp);  // vertical only: the normal motion at once
  run(2);
  EXPECT_EQ(seen, (std::vector<int32_t>{f1, f2, f3, n, b1, b2, b3, n}));
  EXPECT_EQ(c->MotionLoops, -1);
}

// A default-built chip belongs to no chara. Action has to return false and leave State at 0, so
// that the chip does not count as set up; Restart must refuse a null chip in the same way.
TEST_F(PlayerMoveTest, EveryClassRefusesAChipWithoutAChara) {
  for (int32_t cls : {kPlayer00, kPlayer01, kNoDeath, kFunnel00, kFunnel01}) {
    SCOPED_TRACE(cls);
    Chip chip;
    EXPECT_FALSE(Class(cls)->Action(&chip));
    EXPECT_EQ(chip.State, 0);
    if (cls == kPlayer00 || cls == kFunnel01) {
      EXPECT_FALSE(Class(cls)->AfterAction(&chip));
    }
  }
  EXPECT_FALSE(player->Restart(nullptr));
}

}  // namespace
