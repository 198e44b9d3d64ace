#include "actors/hud.h"

#include "actors/commands.h"

ActSTG_SpriteDraw_00::ActSTG_SpriteDraw_00() { BuildDesc(); }

void ActSTG_SpriteDraw_00::MakeParamList() {
  SetParamList("ｽﾌﾟﾗｲﾄ描画_00",
               {
                   {"X000", "----- Speed -----", ""},
                   {"I000", "ｽﾌﾟﾗｲﾄID(FRAME)", "-1"},
                   {"I001", "ｽﾌﾟﾗｲﾄID(NORMAL)", "-1"},
                   {"I002", "ｽﾌﾟﾗｲﾄID(HIGH)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----- Shield -----", ""},
                   {"I003", "ｽﾌﾟﾗｲﾄID(FRAME)", "-1"},
                   {"I014", "ｽﾌﾟﾗｲﾄID(SCORE_0)", "-1"},
                   {"A001", "ｽﾌﾟﾗｲﾄID(GAUGE)", "1,2,3,4,5,6,7,8"},
                   {"I016", "ｽﾌﾟﾗｲﾄID(PLAYER_0)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----- Bazooka -----", ""},
                   {"I004", "ｽﾌﾟﾗｲﾄID(FRAME_0)", "-1"},
                   {"I005", "ｽﾌﾟﾗｲﾄID(FRAME_1)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----- BCanon -----", ""},
                   {"I006", "ｽﾌﾟﾗｲﾄID(FRAME_0)", "-1"},
                   {"I007", "ｽﾌﾟﾗｲﾄID(FRAME_1)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----- Laser -----", ""},
                   {"I008", "ｽﾌﾟﾗｲﾄID(FRAME_0)", "-1"},
                   {"I009", "ｽﾌﾟﾗｲﾄID(FRAME_1)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----- Missile -----", ""},
                   {"I010", "ｽﾌﾟﾗｲﾄID(FRAME_0)", "-1"},
                   {"I011", "ｽﾌﾟﾗｲﾄID(FRAME_1)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----- Attacker -----", ""},
                   {"I012", "ｽﾌﾟﾗｲﾄID(FRAME_0)", "-1"},
                   {"I013", "ｽﾌﾟﾗｲﾄID(FRAME_1)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----- ShotCount -----", ""},
                   {"I015", "ｽﾌﾟﾗｲﾄID(Count_0)", "-1"},
                   {"X000", "", ""},
               },
               "なし");
}

bool ActSTG_SpriteDraw_00::Action(Chip* chip) { return ActDoNothing(chip); }
bool ActSTG_SpriteDraw_00::AfterAction(Chip* chip) { return ActDoNothing(chip); }

ActSTG_SpriteDraw_Boss_01::ActSTG_SpriteDraw_Boss_01() { BuildDesc(); }

void ActSTG_SpriteDraw_Boss_01::MakeParamList() {
  SetParamList("ｽﾌﾟﾗｲﾄ描画_Boss_01",
               {
                   {"A031", "----- Shield -----", ""},
                   {"I000", "ｽﾌﾟﾗｲﾄID(FRAME)", "-1"},
                   {"I001", "ｽﾌﾟﾗｲﾄID(GAUGE_0)", "-1"},
                   {"I002", "ｽﾌﾟﾗｲﾄID(GAUGE_1)", "-1"},
                   {"A031", "", ""},
               },
               "なし");
}

bool ActSTG_SpriteDraw_Boss_01::Action(Chip* chip) { return ActDoNothing(chip); }
bool ActSTG_SpriteDraw_Boss_01::AfterAction(Chip* chip) { return ActDoNothing(chip); }

ActSTG_SpriteDraw_Warning_01::ActSTG_SpriteDraw_Warning_01() { BuildDesc(); }

void ActSTG_SpriteDraw_Warning_01::MakeParamList() {
  SetParamList("ｽﾌﾟﾗｲﾄ描画_警告_01",
               {
                   {"A031", "----- SpriteID -----", ""},
                   {"I000", "ｽﾌﾟﾗｲﾄID(警告_0)", "-1"},
                   {"I001", "ｽﾌﾟﾗｲﾄID(警告_1)", "-1"},
                   {"I002", "ｽﾌﾟﾗｲﾄID(警告_2)", "-1"},
                   {"A031", "", ""},
                   {"A031", "---- ｽﾌﾟﾗｲﾄ間隔 ----", ""},
                   {"I003", "ｽﾌﾟﾗｲﾄ間隔(警告_0)", "400"},
                   {"I004", "ｽﾌﾟﾗｲﾄ間隔(警告_1)", "400"},
                   {"I005", "ｽﾌﾟﾗｲﾄ間隔(警告_2)", "400"},
                   {"A031", "", ""},
                   {"A031", "----- Speed -----", ""},
                   {"F000", "移動量_1", "-0.5f"},
                   {"F001", "移動量_2", "1.5f"},
                   {"F002", "移動量_3", "-1.0f"},
                   {"A031", "", ""},
                   {"I007", "表示時間(f)", "60"},
                   {"I008", "点滅速度", "15"},
                   {"I009", "表示回数", "4"},
                   {"A031", "", ""},
               },
               "なし");
}

bool ActSTG_SpriteDraw_Warning_01::Action(Chip* chip) { return ActDoNothing(chip); }
bool ActSTG_SpriteDraw_Warning_01::AfterAction(Chip* chip) { return ActDoNothing(chip); }
