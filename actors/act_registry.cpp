/*
 * Builds the list of actor classes that stage data refers to by number. CreateActClasses first
 * calls DeleteActClasses on the list, then runs the factories in table order, so a class's place
 * in kFactories becomes its index in Classes. Inserting or moving an entry therefore rebinds the
 * numbers after it; new classes go at the end.
 */
#include "stage/act_base.h"

#include "actors/commands.h"
#include "actors/player.h"
#include "actors/funnels.h"
#include "actors/effects.h"
#include "actors/enemies.h"
#include "actors/shots.h"
#include "actors/boss.h"
#include "actors/hud.h"
#include "actors/sequence.h"

#include <new>

namespace {

// Plain new would throw when memory runs out. The nothrow form returns null, which is still
// pushed, so the classes after it keep their indices.
template <typename T>
GameAct_Base* Make() {
  return new (std::nothrow) T();
}

using Factory = GameAct_Base* (*)();

// Class-index order: the position here is the number the stage data binds to.
constexpr Factory kFactories[] = {
    Make<ActCom_Non>,  // 0
    Make<ActCom_Move>,
    Make<ActCom_Rotate>,
    Make<ActCom_Scroll>,
    Make<ActCom_Create_00>,
    Make<ActCom_Create_01>,  // 5
    Make<ActCom_Create_02>,
    Make<ActCom_MotionTest>,
    Make<ActCom_MotionEffect>,
    Make<ActCom_SpriteDraw_00>,
    Make<ActCom_SoundPlay>,  // 10
    Make<ActCom_SoundStop>,
    Make<ActCom_SceneEnd>,
    Make<ActSTG_Player_00>,
    Make<ActSTG_Player_01>,
    Make<ActSTG_Player_NoDeath>,  // 15
    Make<ActSTG_Funnel_00>,
    Make<ActSTG_Funnel_01>,
    Make<ActSTG_Effect_00>,
    Make<ActSTG_Effect_Chase>,
    Make<ActSTG_Zako_00>,  // 20
    Make<ActSTG_Zako_01>,
    Make<ActSTG_Zako_02>,
    Make<ActSTG_Zako_03>,
    Make<ActSTG_Zako_04>,
    Make<ActSTG_Zako_05>,  // 25
    Make<ActSTG_Zako_06>,
    Make<ActSTG_Zako_07>,
    Make<ActSTG_Zako_08>,
    Make<ActSTG_Zako_09>,
    Make<ActSTG_Zako_10>,  // 30
    Make<ActSTG_Shot_00>,
    Make<ActSTG_Shot_01>,
    Make<ActSTG_Shot_02>,
    Make<ActSTG_Shot_03>,
    Make<ActSTG_Shot_04>,  // 35
    Make<ActSTG_Shot_05>,
    Make<ActSTG_Shot_06>,
    Make<ActSTG_Shot_07>,
    Make<ActSTG_Shot_08>,
    Make<ActSTG_Shot_09>,  // 40
    Make<ActSTG_Boss_01A>,
    Make<ActSTG_SpriteDraw_00>,
    Make<ActSTG_SpriteDraw_Boss_01>,
    Make<ActSTG_SpriteDraw_Warning_01>,
    Make<ActSTG_Sequence>,  // 45
};
// Catches an entry added or dropped without a matching kActClassCount. It compares counts, so two
// swapped entries still build.
static_assert(sizeof(kFactories) / sizeof(kFactories[0]) == kActClassCount);

}  // namespace

bool ActRegistry::CreateActClasses() {
  DeleteActClasses(m_List);
  // Without a list there is nothing to fill, and that counts as success.
  if (!m_List) return true;
  m_List->Classes.reserve(kActClassCount);
  // A failed allocation leaves an empty entry at its index.
  for (Factory make : kFactories) m_List->Classes.push_back(make());
  return true;
}
