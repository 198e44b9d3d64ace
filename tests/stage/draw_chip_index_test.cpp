// FindNearestChip while the chips act goes through the draw list's index by
// chara slot; every answer must be the plain scan's.
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime_fixture.h"
#include "stage/act_services.h"

namespace {

using NearestChipIndexTest = RuntimeFixture;

// The scan over the whole draw list, as it reads at the moment of the query.
Chip* ScanNearest(const PlayRecord& rec, int32_t attr, const Chip* from) {
  Chip* best = nullptr;
  float bestDist = 999999.9f;
  for (Chip* c : rec.DrawChipList) {
    if (!c || !c->GetChara() || c->GetChara()->GameInt[0] != attr) continue;
    if (!from) return c;
    if (!rec.IsOnScreen(c->X(), c->Y(), 0.0f)) continue;
    const float d = GetDistance3D(c->Pos(), from->Pos());
    if (d < bestDist) {
      bestDist = d;
      best = c;
    }
  }
  return best;
}

// Over six frames: ties between slots of one attr at equal distances, chips
// drawn but off screen, chips moving in their own actions, a slot emptied
// and refilled with a chara of another attr mid-frame, an attr changed
// mid-frame, and a frame whose list has the same length as the last but
// another chip in it.
TEST_F(NearestChipIndexTest, AnswersDuringTheSceneAreTheScansOfTheDrawList) {
  rt.Hits = nullptr;  // the emptied slot leaves the hit records stale
  auto chara = [&](int32_t attr, float bound = 1.0f) {
    CharaShape s;
    s.attr = attr;
    s.boundRadius = bound;
    return MakeChara(s);
  };
  const int32_t a1 = chara(1), b1 = chara(1), c2 = chara(2), d3 = chara(3), e1 = chara(1);
  const int32_t big2 = chara(2, 4.0f);
  record->Camera = &camera;
  ASSERT_TRUE(record->CalcFieldRects());
  const FieldRect in = record->InnerField;

  STG_Scene* scene = MakeScene(1);
  struct Spot {
    int32_t chara;
    float x, y;
    float vx;  // per frame, in the chip's own action
  };
  const std::vector<Spot> spots = {
      {a1, 5, 5, 0},    {b1, -2, 0, 0},          {a1, 2, 0, 0},   {d3, 0, 0, 0},
      {b1, 0, 2, 0},    {a1, 0, -2, 0},          {c2, 3, 3, 0.5f}, {big2, in.right + 1.5f, 0, 0},
      {e1, -3, -3, 0},  {e1, 3, -3, 0},          {c2, in.left + 1.0f, 1, -0.5f},
      {big2, 0, in.top + 1.0f, 0}, {d3, 4, -1, 0}, {b1, -1, 3, 0}};
  std::vector<Chip*> placed;
  for (const Spot& s : spots) placed.push_back(Place(scene, 0, s.chara, s.x, s.y));
  ASSERT_TRUE(Scene_Start(rt, nullptr));
  Chip* origin = placed[3];

  int frame = 0;
  Chip* created = nullptr;
  std::vector<Chip*> firstAnswers;  // attr 1 from the origin, at each frame's first action
  int queries = 0;
  auto check = [&](const Chip* self, const char* where) {
    for (int32_t attr : {0, 1, 2, 3, 7}) {
      for (const Chip* from : {self, static_cast<const Chip*>(nullptr), static_cast<const Chip*>(origin)}) {
        EXPECT_EQ(act->FindNearestChip(attr, from), ScanNearest(*record, attr, from))
            << where << " frame " << frame << " attr " << attr << " from "
            << (from == self ? "self" : from ? "origin" : "none");
        ++queries;
      }
    }
  };
  auto index = [&](const Chip* c) {
    for (size_t i = 0; i < placed.size(); ++i)
      if (placed[i] == c) return int(i);
    return -1;
  };
  bool first = true;
  act->onAction = [&](Chip* c) {
    ASSERT_TRUE(record->DrawIndex.IsOpen());
    if (first) {
      firstAnswers.push_back(act->FindNearestChip(1, origin));
      first = false;
    }
    check(c, "before moving");
    const int i = index(c);
    if (i >= 0) c->World.m[3][0] += spots[size_t(i)].vx;
    check(c, "after moving");
    if (frame == 2 && i == 8) mgr->DeleteChara(e1);
    if (frame == 2 && i == 12) {
      ASSERT_EQ(mgr->NewChara(), e1);
      mgr->GetChara(e1)->GameInt[0] = 3;
      mgr->GetChara(e1)->BoundRadius = 1.0f;
      check(c, "after the refill");
      // Dies for another chip of the same count next frame.
      c->Alive = 0;
      created = act->CreateChip(a1, nullptr, At(0.5f, 0));
    }
    if (i == 5 && (frame == 4 || frame == 5)) {
      mgr->GetChara(a1)->GameInt[0] = frame == 4 ? 2 : 1;
      check(c, "after the attr change");
    }
  };
  act->onAfter = [&](Chip* c) { check(c, "after action"); };

  std::vector<size_t> sizes;
  for (frame = 1; frame <= 6; ++frame) {
    first = true;
    Scene_Update(rt);
    sizes.push_back(record->DrawChipList.size());
    if (frame == 1) {
      ASSERT_EQ(sizes[0], placed.size());  // every chip drawn
      EXPECT_FALSE(record->IsOnScreen(placed[7]->X(), placed[7]->Y(), 0.0f));
      EXPECT_FALSE(record->IsOnScreen(placed[11]->X(), placed[11]->Y(), 0.0f));
    }
  }
  ASSERT_NE(created, nullptr);
  // Frame 3 loses one placed chip and gains the created one.
  EXPECT_EQ(sizes[2], sizes[1]);
  // The tie at distance 2 goes to the earlier entry, of the other slot;
  // then the created chip is nearer; on frame 5 a1's chips are of attr 2.
  EXPECT_EQ(firstAnswers, (std::vector<Chip*>{placed[1], placed[1], created, created, placed[1],
                                              created}));
  EXPECT_GT(queries, 1000);
}

// However the pass is left, queries after it read the list as it is then,
// even a list of the same buffer and length.
TEST_F(NearestChipIndexTest, AfterAThrowingActionQueriesReadTheListAsItIsThen) {
  CharaShape s;
  s.attr = 1;
  const int32_t c = MakeChara(s);
  STG_Scene* scene = MakeScene(1);
  Chip* p = Place(scene, 0, c, 1, 0);
  Place(scene, 0, c, 2, 0);
  ASSERT_TRUE(Scene_Start(rt, nullptr));
  act->onAction = [&](Chip* chip) {
    EXPECT_EQ(act->FindNearestChip(1, nullptr), p);
    throw std::runtime_error("action");
  };
  EXPECT_THROW(Scene_Update(rt), std::runtime_error);
  ASSERT_EQ(record->DrawChipList.size(), 2u);
  Chip* q = MakeChip(c, 3, 0);
  Chip* r = MakeChip(c, 4, 0);
  record->DrawChipList[0] = q;
  record->DrawChipList[1] = r;
  EXPECT_EQ(act->FindNearestChip(1, nullptr), q);
}

}  // namespace
