// Dialog units to pixels with natural sizes: the layout grows what does not
// fit, pushes its neighbours, grows group boxes around their contents and
// keeps columns aligned. The real GTK dialog is checked end to end.
#include <gtest/gtest.h>

#include "launcher/wnd_dialog_setting.h"
#include "platform/dialog.h"

namespace {

using K = plat::DialogControlKind;

plat::DialogMeasures Measures(int cw, int ch, size_t n) {
  plat::DialogMeasures m;
  m.charWidth = cw;
  m.charHeight = ch;
  m.controls.resize(n);
  return m;
}

TEST(DialogLayout, UnitsFollowTheFontWhenEverythingFits) {
  // 4 units across and 8 down per character, rounded to nearest.
  const struct {
    int cw, ch;
  } fonts[] = {{6, 13}, {8, 17}, {12, 24}, {7, 15}};
  const plat::DialogLayout layout = MakeSettingDialogLayout();
  for (const auto& f : fonts) {
    SCOPED_TRACE(std::to_string(f.cw) + "x" + std::to_string(f.ch));
    plat::DialogPixels px = LayOutDialog(layout, Measures(f.cw, f.ch, layout.controls.size()));
    ASSERT_EQ(px.controls.size(), layout.controls.size());
    auto X = [&](int du) { return (du * f.cw + 2) / 4; };
    auto Y = [&](int du) { return (du * f.ch + 4) / 8; };
    EXPECT_EQ(px.width, X(265));
    for (size_t i = 0; i < layout.controls.size(); ++i) {
      const auto& c = layout.controls[i];
      const auto& r = px.controls[i];
      EXPECT_EQ(r.x, X(c.x)) << i;
      EXPECT_EQ(r.w, X(c.x + c.w) - X(c.x)) << i;
      // The template's check boxes overlap their neighbours by a unit or
      // two (three in all); separated, they move what is under them down by
      // that much, and the group holding them grows by it.
      EXPECT_GE(r.y, Y(c.y)) << i;
      EXPECT_LE(r.y - Y(c.y), Y(4)) << i;
      // A closed combo box is one line high, whatever its list's height.
      int h = c.kind == K::ComboEdit ? 13 : c.h;
      if (c.kind == K::GroupBox) {
        EXPECT_GE(r.h, Y(c.y + h) - Y(c.y)) << i;
        EXPECT_LE(r.h, Y(c.y + h) - Y(c.y) + Y(4)) << i;
      } else {
        EXPECT_EQ(r.h, Y(c.y + h) - Y(c.y)) << i;
      }
    }
    EXPECT_GE(px.height, Y(166));
    EXPECT_LE(px.height, Y(170));
  }
  EXPECT_EQ(plat::DialogUnitsToPixelsX(265, 6), 398);  // 397.5 rounds up
  EXPECT_EQ(plat::DialogUnitsToPixelsY(13, 13), 21);   // 21.125
}

// A small dialog: a group holding a label and an edit beside it, a button
// under them, another group below, and a column of two buttons on the right.
plat::DialogLayout Small() {
  plat::DialogLayout l;
  l.width = 200;
  l.height = 120;
  l.controls = {
      {-1, K::GroupBox, "g1", 5, 5, 120, 50},         // 0
      {-1, K::Label, "name", 10, 20, 40, 10},         // 1
      {10, K::ReadOnlyEdit, "", 60, 18, 50, 14},      // 2
      {11, K::Button, "b", 10, 36, 100, 14},          // 3
      {-1, K::GroupBox, "g2", 5, 60, 120, 40},        // 4
      {12, K::CheckBox, "c", 10, 75, 100, 12},        // 5
      {13, K::Button, "right1", 140, 5, 50, 14},      // 6
      {14, K::Button, "right2", 140, 22, 50, 14},     // 7
  };
  return l;
}

// 1 unit = 1 pixel both ways.
plat::DialogMeasures Unit(size_t n) { return Measures(4, 8, n); }

TEST(DialogLayout, AWideControlPushesItsRowItsGroupAndWhatStandsRightOfIt) {
  plat::DialogLayout l = Small();
  plat::DialogMeasures m = Unit(l.controls.size());
  m.controls[1].naturalW = 70;  // the label needs 30 more
  plat::DialogPixels px = LayOutDialog(l, m);
  EXPECT_EQ(px.controls[1].w, 70);
  // The edit keeps its 10-unit gap; the group keeps its 15-unit margin.
  EXPECT_EQ(px.controls[2].x, 90);
  EXPECT_EQ(px.controls[0].x + px.controls[0].w, 155);
  // The right column keeps its 15-unit gap to the group; the buttons stay aligned.
  EXPECT_EQ(px.controls[6].x, 170);
  EXPECT_EQ(px.controls[7].x, 170);
  EXPECT_EQ(px.width, 230);
  // The second group shares the first one's right edge; its contents do not move.
  EXPECT_EQ(px.controls[4].x + px.controls[4].w, 155);
  EXPECT_EQ(px.controls[5].x, 10);
  // Nothing moved down.
  for (size_t i = 0; i < l.controls.size(); ++i) EXPECT_EQ(px.controls[i].y, l.controls[i].y) << i;
}

TEST(DialogLayout, ATallControlPushesWhatIsBelowAndTheLabelBesideItFollows) {
  plat::DialogLayout l = Small();
  plat::DialogMeasures m = Unit(l.controls.size());
  m.controls[2].naturalH = 24;  // the edit needs 10 more
  m.controls[6].naturalH = 20;  // so does the right column's first button, by 6
  plat::DialogPixels px = LayOutDialog(l, m);
  // The label beside the edit moves with it and keeps its 2-unit offset.
  EXPECT_EQ(px.controls[2].y, 18);
  EXPECT_EQ(px.controls[1].y, 20);
  // The button under the edit keeps a 4-unit gap; the group grows around it.
  EXPECT_EQ(px.controls[3].y, 46);
  EXPECT_EQ(px.controls[0].y + px.controls[0].h, 65);
  // The group below keeps its 5-unit gap, and its contents their offset.
  EXPECT_EQ(px.controls[4].y, 70);
  EXPECT_EQ(px.controls[5].y, 85);
  EXPECT_EQ(px.height, 130);
  // The right column only follows its own first button.
  EXPECT_EQ(px.controls[7].y, 28);
}

TEST(DialogLayout, AGroupTitleTallerThanItsMarginMovesTheContentsDown) {
  plat::DialogLayout l = Small();
  plat::DialogMeasures m = Unit(l.controls.size());
  m.controls[4].naturalH = 25;
  m.controls[4].insetTop = 25;  // the first content sits 15 below the top
  m.controls[4].insetSide = 8;  // more than the 5 units left of the check box
  plat::DialogPixels px = LayOutDialog(l, m);
  EXPECT_EQ(px.controls[5].y, 85);
  EXPECT_EQ(px.controls[5].x, 13);
  // The column it shares its left edge with moves along.
  EXPECT_EQ(px.controls[1].x, 13);
  EXPECT_EQ(px.controls[3].x, 13);
  // The group keeps its 15 units right of the check box and 13 below it.
  EXPECT_EQ(px.controls[4].x + px.controls[4].w, 128);
  EXPECT_EQ(px.controls[4].y + px.controls[4].h, 85 + 12 + 13);
}

TEST(DialogLayout, NaturalSizesAtTheRealDialogKeepEveryControlApart) {
  // The launcher's dialog with every control twice as wide and tall as its
  // units allow: nothing overlaps but a group box and what it holds.
  const plat::DialogLayout layout = MakeSettingDialogLayout();
  plat::DialogMeasures m = Unit(layout.controls.size());
  for (size_t i = 0; i < layout.controls.size(); ++i) {
    const auto& c = layout.controls[i];
    m.controls[i].naturalW = c.w * 2;
    m.controls[i].naturalH = 26;
    if (c.kind == K::GroupBox) m.controls[i] = {c.w * 2, 20, 20, 4};
  }
  plat::DialogPixels px = LayOutDialog(layout, m);
  auto inside = [](const plat::DialogRect& a, const plat::DialogRect& b) {
    return a.x >= b.x && a.y >= b.y && a.x + a.w <= b.x + b.w && a.y + a.h <= b.y + b.h;
  };
  for (size_t i = 0; i < layout.controls.size(); ++i) {
    const auto& a = px.controls[i];
    EXPECT_GE(a.w, m.controls[i].naturalW) << i;
    EXPECT_GE(a.h, m.controls[i].naturalH) << i;
    EXPECT_LE(a.x + a.w, px.width);
    EXPECT_LE(a.y + a.h, px.height);
    for (size_t j = 0; j < layout.controls.size(); ++j) {
      if (i == j) continue;
      const auto& b = px.controls[j];
      bool overlap = a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
      if (!overlap) continue;
      bool grouped = (layout.controls[i].kind == K::GroupBox && inside(b, a)) ||
                     (layout.controls[j].kind == K::GroupBox && inside(a, b));
      EXPECT_TRUE(grouped) << i << " and " << j;
    }
  }
}

}  // namespace
