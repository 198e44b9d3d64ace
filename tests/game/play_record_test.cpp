/*
 * Checks a PlayRecord's ranking table, level factors, counters and field rectangles. The ranking
 * tests start from the table that DefaultTable fills and read the row order back, while the other
 * tests set the record's fields directly. The rectangle test takes its expected margins from the
 * camera's own view rectangle, so it holds no fixed coordinates.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/play_record.h"
#include "graphics/camera.h"

namespace {

// Scores fall from 1000000 to 100000, and each row has its own letter and Extra, so a moved row
// can be recognised.
void DefaultTable(PlayRecord* r) {
  for (int i = 0; i < 10; ++i) {
    r->Ranking[i].Score = 1000000 - 100000 * i;
    r->Ranking[i].Name = std::string(1, char('A' + i));
    r->Ranking[i].Extra = i;
  }
}

TEST(PlayRecordTest, FindRankTable) {
  PlayRecord r;
  DefaultTable(&r);
  struct Case {
    int32_t score, rank;
  };
  // A score equal to a row's takes that row: 500000 gives 5. One point below the top gives 1, and
  // one below the last row gives -1.
  for (const Case& k : {Case{1000000, 0}, Case{2000000, 0}, Case{999999, 1}, Case{100000, 9},
                        Case{99999, -1}, Case{INT32_MIN, -1}, Case{500000, 5}}) {
    EXPECT_EQ(r.FindRank(k.score), k.rank) << k.score;
  }
}

TEST(PlayRecordTest, InsertRankTable) {
  struct Case {
    int32_t row;
    bool ok;
    std::string names;  // names of the rows afterwards
  };
  // The chosen row and those below it move down one, and the last drops out. The chosen row keeps
  // its old contents, so its letter appears twice; at row 9 nothing is left to move.
  const Case cases[] = {
      {0, true, "AABCDEFGHI"}, {9, true, "ABCDEFGHIJ"}, {4, true, "ABCDEEFGHI"},
      {-1, false, "ABCDEFGHIJ"}, {10, false, "ABCDEFGHIJ"},
  };
  for (const Case& k : cases) {
    PlayRecord r;
    DefaultTable(&r);
    EXPECT_EQ(r.InsertRank(k.row), k.ok) << k.row;
    std::string names;
    for (const ScoreEntry& e : r.Ranking) names += e.Name;
    EXPECT_EQ(names, k.names) << k.row;
    if (k.row == 4) {
      EXPECT_EQ(r.Ranking[5].Extra, 4);  // all four fields move
      EXPECT_EQ(r.Ranking[5].Score, 600000);
    }
  }
}

TEST(PlayRecordTest, DefaultsLevelFactorsAndSaturatingScore) {
  PlayRecord r;
  EXPECT_EQ(r.Stage, 1);
  EXPECT_EQ(r.Difficulty, 1);
  EXPECT_EQ(r.Lives, 2);
  EXPECT_EQ(r.Camera, nullptr);
  // Distinct values show which slot was read: shots use 0 to 2 and bosses 3 to 5. Difficulty is
  // clamped, so -5 reads as 0 and 99 as 2.
  for (int i = 0; i < 6; ++i) r.LevelFactor[i] = float(i + 1);
  struct Case {
    int32_t difficulty;
    float shot, boss;
  };
  for (const Case& k : {Case{0, 1, 4}, Case{2, 3, 6}, Case{-5, 1, 4}, Case{99, 3, 6}}) {
    r.Difficulty = k.difficulty;
    EXPECT_EQ(r.ShotSpeedFactor(), k.shot);
    EXPECT_EQ(r.BossLifeFactor(), k.boss);
  }
  r.Score = INT32_MAX - 1;
  r.ExtendCount = INT32_MIN + 1;
  r.AddKillScore(10);
  EXPECT_EQ(r.Score, INT32_MAX);
  EXPECT_EQ(r.ExtendCount, INT32_MIN + 11);
  // INT32_MIN + 11 plus INT32_MIN would wrap round to a positive count; it must stop at INT32_MIN.
  r.AddKillScore(INT32_MIN);
  EXPECT_EQ(r.ExtendCount, INT32_MIN);
  r.ResetForLoad();
  EXPECT_EQ(r.Score, 0);
  EXPECT_EQ(r.ExtendCount, 0);
}

TEST(PlayRecordTest, FieldRectsFromTheViewRectangle) {
  PlayRecord r;
  EXPECT_FALSE(r.CalcFieldRects());
  DX9_CCamera cam;
  cam.Init(1280, 720);
  r.Camera = &cam;
  ASSERT_TRUE(r.CalcFieldRects());
  CamRect v;
  cam.GetViewRect(&v);
  // Top is the larger y, so h is positive.
  const float w = v.right - v.left, h = v.top - v.bottom;
  // Every margin of both rectangles.
  EXPECT_NEAR(r.InnerField.left - v.left, 0.001f * w, 1e-5f);
  EXPECT_NEAR(v.right - r.InnerField.right, 0.001f * w, 1e-5f);
  EXPECT_NEAR(v.top - r.InnerField.top, 0.001f * h, 1e-5f);
  EXPECT_NEAR(r.InnerField.bottom - v.bottom, 0.001f * h, 1e-5f);
  EXPECT_NEAR(v.left - r.OuterField.left, 0.2f * w, 1e-4f);
  EXPECT_NEAR(r.OuterField.right - v.right, 0.2f * w, 1e-4f);
  EXPECT_NEAR(r.OuterField.top - v.top, 0.2f * h, 1e-4f);
  EXPECT_NEAR(v.bottom - r.OuterField.bottom, 0.2f * h, 1e-4f);

  // At each edge of each rectangle: touching counts, just outside does
  // not, and the half-side q widens the square.
  struct Edge {
    float dx, dy;  // outward from the edge
  } edges[] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
  for (bool outer : {false, true}) {
    const FieldRect& f = outer ? r.OuterField : r.InnerField;
    auto in = [&](float x, float y, float q) {
      return outer ? r.IsInOuterField(x, y, q) : r.IsOnScreen(x, y, q);
    };
    // The midpoint of the other axis keeps the point well inside there, so only the edge under
    // test decides.
    const float cx = (f.left + f.right) / 2, cy = (f.top + f.bottom) / 2;
    for (const Edge& e : edges) {
      SCOPED_TRACE(std::to_string(outer) + " " + std::to_string(e.dx) + "," + std::to_string(e.dy));
      const float x = e.dx < 0 ? f.left : e.dx > 0 ? f.right : cx;
      const float y = e.dy > 0 ? f.top : e.dy < 0 ? f.bottom : cy;
      EXPECT_TRUE(in(x, y, 0));
      EXPECT_FALSE(in(x + 0.01f * e.dx, y + 0.01f * e.dy, 0));
      EXPECT_TRUE(in(x + 0.01f * e.dx, y + 0.01f * e.dy, 0.01f));
      EXPECT_FALSE(in(x + 0.02f * e.dx, y + 0.02f * e.dy, 0.01f));
    }
  }
}

}  // namespace
