#include <cstring>

#include "command_fixture.h"
#include "support/debug_lines.h"

namespace {

class CreateCommandTest : public CommandFixture {
 protected:
  struct Made {
    int frame;
    Chip* chip;
  };
  // Steps n frames, noting the chips each frame created and the frame in
  // which the watched chip died (0: still alive).
  int Run(int n, Chip* watched, std::vector<Made>* made, uint32_t msPerFrame = 0) {
    int died = 0;
    for (int i = 0; i < n; ++i) {
      const size_t before = record.ActChipList.size();
      clock.clock.Advance(msPerFrame);
      Step();
      for (size_t k = before; k < record.ActChipList.size(); ++k) {
        made->push_back({frame, record.ActChipList[k]});
      }
      if (!died && !watched->Alive) died = frame;
    }
    return died;
  }

  static bool SameMatrix(const plat::Matrix& a, const plat::Matrix& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  }

  // Rotated, scaled, off the origin: what a created chip must or must not take.
  static plat::Matrix Emitter(float x, float y) {
    plat::Matrix s, r, m;
    plat::MatrixScaling(&s, 2, 2, 2);
    plat::MatrixRotationZ(&r, 0.5f);
    plat::MatrixMultiply(&m, &s, &r);
    m.m[3][0] = x;
    m.m[3][1] = y;
    return m;
  }
};

TEST_F(CreateCommandTest, SeriesAndBurstCreateAtTheirFramesAndDie) {
  struct Case {
    const char* interval;
    const char* count;
    float speed;
    std::vector<int> frames;  // of the chip's life (state 0 is frame 1)
    int diesIn;
  };
  const Case cases[] = {
      {"0", "3", 1, {2, 2, 2}, 2},  // burst: all together in the second frame
      {"0", "0", 1, {}, 2},
      {"5", "2", 1, {8, 15}, 15},  // every n + 2 frames
      {"5", "0", 1, {}, 2},
      {"5", "-1", 1, {}, 2},
      {"5", "2", 2, {5, 9}, 9},
      {"-1", "2", 1, {2, 3}, 3},
  };
  const int32_t shot = MakeChara(kNon);
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.interval) + "/" + k.count + " x" + std::to_string(k.speed));
    ClearScene();
    frame = 0;
    timer.m_SpeedFactor = k.speed;
    const int32_t c = MakeChara(
        kCreate00, {{"I000", std::to_string(shot)}, {"I001", k.interval}, {"I002", k.count}});
    Chip* cmd = Place(c, Emitter(1, 1));
    Start();
    std::vector<Made> made;
    EXPECT_EQ(Run(20, cmd, &made), k.diesIn);
    std::vector<int> frames;
    for (size_t i = 0; i < made.size(); ++i) {
      frames.push_back(made[i].frame);
      const Chip* m = made[i].chip;
      EXPECT_EQ(m->Serial, uint32_t(i + 1));
      EXPECT_EQ(m->CharaIndex, shot);
      EXPECT_TRUE(SameMatrix(m->StartMatrix, Emitter(1, 1)));  // orientation and scale too
      // A series names the command as parent; a burst names none.
      EXPECT_EQ(m->Parent, std::string(k.interval) == "0" ? nullptr : cmd);
    }
    EXPECT_EQ(frames, k.frames);
  }

  // A burst of chara -1 makes nothing, however large its count.
  ClearScene();
  frame = 0;
  Chip* idle = Place(MakeChara(kCreate00, {{"I001", "0"}, {"I002", "2147483647"}}));
  Start();
  std::vector<Made> made;
  EXPECT_EQ(Run(2, idle, &made), 2);
  EXPECT_TRUE(made.empty());
}

TEST_F(CreateCommandTest, ChildCommandFiresFromItsParentAndStopsWhenTheParentIsGone) {
  const int32_t shot = MakeChara(kNon);
  const int32_t mover = MakeChara(kMove, {{"F000", "0.5"}});
  const int32_t cmdChara = MakeChara(
      kCreate00, {{"I000", std::to_string(shot)}, {"I001", "1"}, {"I002", "3"}});
  Chip* parent = Place(mover);
  Start();
  Chip* cmd = Class(kNon)->CreateChip(cmdChara, parent, At(-3, 0));
  ASSERT_NE(cmd, nullptr);
  std::vector<Made> made;
  // Made before the first frame, it acts from frame 1: state 0 there, the
  // clock runs 0, 1, 2, and in frame 4 it exceeds 1.
  EXPECT_EQ(Run(4, cmd, &made), 0);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].frame, 4);
  EXPECT_EQ(made[0].chip->Parent, cmd);
  EXPECT_FLOAT_EQ(parent->X(), 1.5f);
  EXPECT_FLOAT_EQ(made[0].chip->StartMatrix.m[3][0], 1.5f);  // the parent's place now, not -3

  parent->Alive = 0;
  made.clear();
  EXPECT_EQ(Run(3, cmd, &made), 7);  // the next creation time: nothing made, the command ends
  EXPECT_TRUE(made.empty());
  EXPECT_EQ(cmd->WorkAs<Create00Work>().CreatedCount, 2);

  // A parent whose place in the list is now held by another chip (a new
  // chip at a freed address) counts as gone.
  ClearScene();
  frame = 0;
  Chip* other = Place(mover);
  Start();
  Chip* orphan = Class(kNon)->CreateChip(cmdChara, other, At(0, 0));
  orphan->ParentSerial = 12345;
  made.clear();
  EXPECT_EQ(Run(4, orphan, &made), 4);
  EXPECT_TRUE(made.empty());
}

TEST_F(CreateCommandTest, MultipleCreationMakesTheGroupsWithACharaAtTheirOffsets) {
  const int32_t a = MakeChara(kNon);
  const int32_t b = MakeChara(kNon);
  const int32_t c = MakeChara(kCreate01, {{"I000", std::to_string(a)},
                                          {"I002", std::to_string(b)},
                                          {"F000", "1"},
                                          {"F001", "2"},
                                          {"F002", "3"},
                                          {"F003", "50"},  // group 2 has no chara
                                          {"F006", "-4"},
                                          {"F008", "0.5"}});
  Chip* cmd = Place(c, Emitter(3, 2));
  Start();
  std::vector<Made> made;
  EXPECT_EQ(Run(2, cmd, &made), 1);
  ASSERT_EQ(made.size(), 2u);
  const struct {
    int32_t chara;
    float x, y, z;
  } want[] = {{a, 4, 4, 3}, {b, -1, 2, 0.5f}};
  for (size_t i = 0; i < 2; ++i) {
    const Chip* m = made[i].chip;
    EXPECT_EQ(made[i].frame, 1);
    EXPECT_EQ(m->CharaIndex, want[i].chara);
    EXPECT_EQ(m->Parent, nullptr);
    // Position only: the command's rotation and scale are not taken.
    EXPECT_TRUE(SameMatrix(m->StartMatrix, At(want[i].x, want[i].y, want[i].z)));
  }
}

TEST_F(CreateCommandTest, TimerCreationWaitsRealTimeMilliseconds) {
  struct Case {
    const char* delay;
    uint32_t startMs;
    uint32_t msPerFrame;
    int createdIn;  // 0: never
  };
  const Case cases[] = {
      {"100", 5000, 30, 5},         // 120 ms > 100 in frame 5
      {"0", 5000, 1, 2},            // a millisecond has passed by the second frame
      {"0", 5000, 0, 0},            // not "greater" while no time passes
      {"-1", 5000, 100000, 0},      // taken as unsigned: never
      {"100", 0xFFFFFF00u, 64, 3},  // across the clock's wrap
  };
  const int32_t shot = MakeChara(kNon);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.delay + std::string(" ") + std::to_string(k.msPerFrame));
    ClearScene();
    frame = 0;
    clock.clock.Set(k.startMs);
    timer.m_SpeedFactor = 3.0f;  // not scaled by the speed factor
    const int32_t c = MakeChara(kCreate02, {{"I000", std::to_string(shot)}, {"I001", k.delay}});
    Chip* cmd = Place(c, Emitter(0, 0));
    Start();
    std::vector<Made> made;
    // The first frame starts the wait without time passing.
    clock.clock.Advance(0);
    EXPECT_EQ(Run(1, cmd, &made), 0);
    EXPECT_EQ(Run(7, cmd, &made, k.msPerFrame), k.createdIn);
    if (k.createdIn == 0) {
      EXPECT_TRUE(made.empty());
      continue;
    }
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].frame, k.createdIn);
    EXPECT_EQ(made[0].chip->Parent, cmd);
    EXPECT_TRUE(SameMatrix(made[0].chip->StartMatrix, Emitter(0, 0)));
  }

  // The call that creates reports false.
  ClearScene();
  const int32_t c = MakeChara(kCreate02, {{"I000", std::to_string(shot)}, {"I001", "10"}});
  std::unique_ptr<Chip> chip(Chip::Create(&mgr, c, At(0, 0)));
  EXPECT_TRUE(Class(kCreate02)->Action(chip.get()));
  EXPECT_TRUE(Class(kCreate02)->Action(chip.get()));
  clock.clock.Advance(11);
  EXPECT_FALSE(Class(kCreate02)->Action(chip.get()));
  EXPECT_FALSE(chip->Alive);
  EXPECT_EQ(Created(), 1);
}

// A burst of a number no stage needs (a typo) makes at most one creation's
// worth, the next burst nothing past the play-chip limit, one line for each
// chara, and the scene plays on.
TEST_F(CreateCommandTest, AHugeBurstIsCutAndTheSceneGoesOn) {
  ScopedDebugLines debug;
  const int32_t shot = MakeChara(kMove, {{"F000", "0.01"}});
  const int32_t burst = MakeChara(kCreate00, {{"I000", std::to_string(shot)}, {"I001", "0"}, {"I002", "100000"}});
  mgr.GetChara(burst)->Name = "BURST";
  Chip* first = Place(burst);
  Chip* second = Place(burst, 1, 0);
  Start();
  Step();  // set-up
  Step();  // both bursts fire
  EXPECT_FALSE(first->Alive);
  EXPECT_FALSE(second->Alive);
  EXPECT_EQ(Created(), std::min(kMaxPlayChips, kMaxChipsPerCreation));
  EXPECT_EQ(debug.Count("\"BURST\" asks for 100000 chips"), 1);
  EXPECT_LE(debug.Lines().size(), 2u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Step());
  EXPECT_EQ(Created(), kMaxChipsPerCreation);
  EXPECT_LE(debug.Lines().size(), 2u);
}

}  // namespace
