#include "actors/effects.h"

#include "actors/commands.h"

ActSTG_Effect_00::ActSTG_Effect_00() { BuildDesc(); }

void ActSTG_Effect_00::MakeParamList() {
  SetParamList("ザコ_爆破_00",
               {
                   {"F000", "表示ｽｹｰﾙ", "1"},
                   {"I000", "ﾓｰｼｮﾝID(爆発)", "-1"},
               },
               "なし");
}

bool ActSTG_Effect_00::Action(Chip* chip) { return ActDoNothing(chip); }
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

bool ActSTG_Effect_Chase::Action(Chip* chip) { return ActDoNothing(chip); }
bool ActSTG_Effect_Chase::AfterAction(Chip* chip) { return ActDoNothing(chip); }
