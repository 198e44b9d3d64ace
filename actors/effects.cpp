/*
 * Two short-lived effects that play one motion and then clear their own Alive flag. Both share
 * StartEffect for the first frame, which moves State from 0 to 1. Later frames call StepMotion
 * inside Action and then test MotionLoops, so the after-actions do nothing; stepping there too
 * would advance the motion twice a frame.
 */
#include "actors/effects.h"

#include "actors/commands.h"
#include "graphics/chara_game_def.h"
#include "stage/chip.h"
#include "stage/runtime_deps.h"

namespace {
const CharaGameDef* DefOf(const Chip* chip) { return chip ? CharaDef(chip->GetChara()) : nullptr; }

// First frame of both effects: one play of I000, scaled by F000 in the
// chip's own axes (position and rotation stay).
void StartEffect(Chip* chip, const CharaGameDef* def) {
  chip->MotionRequest = def->ParamIOr(0, -1);
  chip->MotionCurrent = -1;
  chip->MotionLoops = 1;
  const float k = def->ParamFOr(0, 1.0f);
  plat::Matrix scale;
  plat::MatrixScaling(&scale, k, k, k);
  // The scale stands on the left so that it acts before rotation and position. With World on the
  // left, the position in row 3 would be scaled as well.
  plat::MatrixMultiply(&chip->World, &scale, &chip->World);
  chip->State = 1;
}
}  // namespace

ActSTG_Effect_00::ActSTG_Effect_00() { BuildDesc(); }

void ActSTG_Effect_00::MakeParamList() {
  SetParamList("ザコ_爆破_00",
               {
                   {"F000", "表示ｽｹｰﾙ", "1"},
                   {"I000", "ﾓｰｼｮﾝID(爆発)", "-1"},
               },
               "なし");
}

bool ActSTG_Effect_00::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  if (chip->State == 0) {
    StartEffect(chip, def);
  } else {
    StepMotion(chip);
    if (chip->MotionLoops <= 0) chip->Alive = 0;
  }
  return true;
}
bool ActSTG_Effect_00::AfterAction(Chip* chip) { return ActDoNothing(chip); }

ActSTG_Effect_Chase::ActSTG_Effect_Chase() { BuildDesc(); }

void ActSTG_Effect_Chase::MakeParamList() {
  SetParamList("エフェクト(追従)",
               {
                   {"F000", "表示ｽｹｰﾙ", "1"},
                   {"I000", "ﾓｰｼｮﾝID(ｴﾌｪｸﾄ)", "-1"},
               },
               "吐き出した親に追従します\n親が画面内にいなくなると消滅します\nスケール・角度は継承しません");
}

bool ActSTG_Effect_Chase::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  switch (chip->State) {
    case 0:
      StartEffect(chip, def);
      break;
    case 1:
      // Position only: the parent's rotation and scale are not taken.
      if (const Chip* parent = ParentInDrawList(chip)) {
        // Copied before the motion step on each frame after the first; the first frame stays at
        // the creation point.
        chip->World.m[3][0] = parent->X();
        chip->World.m[3][1] = parent->Y();
        chip->World.m[3][2] = parent->Z();
        StepMotion(chip);
        if (chip->MotionLoops <= 0) chip->State = 2;
      } else {
        chip->State = 2;
      }
      break;
    default:
      // State 2 lasts one more frame, and the chip is given up here on the next Action.
      chip->Alive = 0;
      break;
  }
  return true;
}
bool ActSTG_Effect_Chase::AfterAction(Chip* chip) { return ActDoNothing(chip); }
