/*
 * Checks the lookups of the settings menu's tables: index to screen size and volume to level
 * index, including out-of-range input and emptied lists.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/setting_table.h"

namespace {

TEST(SettingTable, ScreenSizesWithFallbackToTheFirst) {
  SettingTable t;
  struct Case {
    int index, w, h;
  } cases[] = {{0, 1280, 720}, {1, 960, 540}, {2, 800, 450}, {3, 640, 360},
               {-1, 1280, 720}, {4, 1280, 720}, {INT32_MIN, 1280, 720}};
  for (const Case& c : cases) {
    // -1 is no valid size, so an output left unwritten shows.
    int32_t w = -1, h = -1;
    t.GetScreenSize(c.index, &w, &h);
    EXPECT_EQ(w, c.w) << c.index;
    EXPECT_EQ(h, c.h) << c.index;
  }
  t.ScreenSizeList.clear();
  int32_t w = -1, h = -1;
  t.GetScreenSize(0, &w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(GetSettingTable(), GetSettingTable());
}

// Above 0 the levels run from 0.62 in steps of 0.02: level 16 is 0.62 + 15 * 0.02 = 0.92. A volume
// between levels takes the next higher one, so 0.63 gives 2.
TEST(SettingTable, VolumeLevelsAndVolumeToIndex) {
  SettingTable t;
  ASSERT_EQ(t.GetVolumeLevelNum(), 21);
  EXPECT_EQ(t.VolumeLevelList[0], 0.0f);
  EXPECT_EQ(t.VolumeLevelList[1], 0.62f);
  EXPECT_EQ(t.VolumeLevelList[16], 0.92f);  // the default master volume, exactly
  EXPECT_EQ(t.VolumeLevelList[19], 0.98f);
  EXPECT_EQ(t.VolumeLevelList[20], 1.0f);
  struct Case {
    float v;
    int index;
  } cases[] = {{0.0f, 0},  {0.5f, 1},   {0.62f, 1}, {0.63f, 2},  {0.92f, 16},
               {1.0f, 20}, {1.5f, 20},  {-0.3f, 0}, {NAN, 0},    {INFINITY, 20},
               {-INFINITY, 0}};
  for (const Case& c : cases) EXPECT_EQ(t.VolumeToIndex(c.v), c.index) << c.v;
  t.VolumeLevelList.clear();
  EXPECT_EQ(t.GetVolumeLevelNum(), 0);
  // With no levels there is no index to clamp to, hence -1.
  EXPECT_EQ(t.VolumeToIndex(0.5f), -1);
}

}  // namespace
