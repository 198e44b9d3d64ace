/*
 * Builds Framework objects and checks that their member pointers lead to shared managers, and that
 * IsLoading follows the load state kept in the sprite and character managers. Because the managers
 * are shared, a value written through one Framework is seen through every other one and outlives
 * the test, so the fields changed here are set back to 0.
 */
#include <gtest/gtest.h>

#include "framework/file_util.h"
#include "framework/framework.h"
#include "graphics/chara_mgr.h"
#include "graphics/sprite_mgr.h"

namespace {

// Every Framework holds the same 26 singletons, whoever was built first.
TEST(FrameworkHub, SecondHubHoldsTheSameMembers) {
  Framework a;
  Framework b;
  const void* pa[] = {a.m_DisplayModes, a.m_FrameTimer, a.m_FileMgr,     a.m_DeviceHolder,
                      a.m_KeyInput,     a.m_Spare,      a.m_Input,       a.m_MemStats,
                      a.m_SpareStrings, a.m_SpriteMgr,  a.m_FontGdi,     a.m_FontDebug,
                      a.m_ScreenShot,   a.m_PrimBuffer, a.m_Effect,      a.m_EffectHandles,
                      a.m_CharaMgr,     a.m_SoundMgr,   a.m_FadeMgr,     a.m_DirInfo,
                      a.m_SoundTable,   a.m_SceneList,  a.m_HitCheck,    a.m_StgData,
                      a.m_PlayRecord,   a.m_ActClasses};
  // Must list the members in the same order as pa, because the loop compares the two arrays place
  // by place.
  const void* pb[] = {b.m_DisplayModes, b.m_FrameTimer, b.m_FileMgr,     b.m_DeviceHolder,
                      b.m_KeyInput,     b.m_Spare,      b.m_Input,       b.m_MemStats,
                      b.m_SpareStrings, b.m_SpriteMgr,  b.m_FontGdi,     b.m_FontDebug,
                      b.m_ScreenShot,   b.m_PrimBuffer, b.m_Effect,      b.m_EffectHandles,
                      b.m_CharaMgr,     b.m_SoundMgr,   b.m_FadeMgr,     b.m_DirInfo,
                      b.m_SoundTable,   b.m_SceneList,  b.m_HitCheck,    b.m_StgData,
                      b.m_PlayRecord,   b.m_ActClasses};
  // Stops the build if an entry is added to or dropped from pa without changing the count.
  static_assert(std::size(pa) == 26);
  for (size_t i = 0; i < std::size(pa); ++i) {
    EXPECT_NE(pa[i], nullptr) << "member " << i + 1;
    EXPECT_EQ(pa[i], pb[i]) << "member " << i + 1;
  }
}

}  // namespace

namespace {

// Loading is any queued or running sprite, model or motion load.
TEST(FrameworkHub, IsLoadingAsksTheSpriteAndCharaManagers) {
  Framework f;
  ASSERT_FALSE(IsLoading(&f));
  struct Case {
    const char* what;
    int32_t* field;
  } cases[] = {{"sprite load running", &f.m_SpriteMgr->m_LoadState},
               {"model loads queued", &f.m_CharaMgr->LoadCount},
               {"model load running", &f.m_CharaMgr->LoadState},
               {"motion loads queued", &f.m_CharaMgr->MotionCount},
               {"motion load running", &f.m_CharaMgr->MotionState}};
  // Only one field is set at a time, so a field that IsLoading ignored would fail under its own
  // name and not be hidden by another.
  for (const Case& c : cases) {
    *c.field = 1;
    EXPECT_TRUE(IsLoading(&f)) << c.what;
    *c.field = 0;
  }
  // With all the fields back at 0, the answer has to return to false: it is worked out from the
  // current state and does not stick.
  EXPECT_FALSE(IsLoading(&f));
}

}  // namespace
