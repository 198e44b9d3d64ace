#include "actors/shots.h"

#include "actors/commands.h"

ActSTG_Shot_00::ActSTG_Shot_00() { BuildDesc(); }

void ActSTG_Shot_00::MakeParamList() {
  SetParamList("ショット_通常",
               {
                   {"X000", "----------", ""},
                   {"F000", "移動量", "0.2"},
                   {"F001", "発射角", "999"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I011", "ﾓｰｼｮﾝID(通常)", "-1"},
                   {"X000", "", ""},
               },
               "発射角を360以上に設定した場合、作成時の発射角を継承します。\n「ショット_狙撃_nWAY弾」などとの組合わせで複数同時発射が可能。");
}

bool ActSTG_Shot_00::Action(Chip* chip) { return ActDoNothing(chip); }
bool ActSTG_Shot_00::AfterAction(Chip* chip) { return ActDoNothing(chip); }

ActSTG_Shot_01::ActSTG_Shot_01() { BuildDesc(); }

void ActSTG_Shot_01::MakeParamList() {
  SetParamList("ショット_狙撃",
               {
                   {"X000", "----------", ""},
                   {"I000", "標的(属性ID)", "-1"},
                   {"F000", "移動量", "0.2"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I011", "ﾓｰｼｮﾝID(通常)", "-1"},
                   {"X000", "", ""},
               },
               "攻撃01(自機狙い1WAY)\n１度だけ、標的属性キャラに方向を向けて飛んでいきます。\n画面内に複数の標的属性キャラがいた場合はランダムで飛んでいきます。\nキャラクタ属性が'プレイヤ弾'の場合は難易度による速度変化はありません");
}

bool ActSTG_Shot_01::Action(Chip* chip) { return ActDoNothing(chip); }
bool ActSTG_Shot_01::AfterAction(Chip* chip) { return ActDoNothing(chip); }

ActSTG_Shot_02::ActSTG_Shot_02() { BuildDesc(); }

void ActSTG_Shot_02::MakeParamList() {
  SetParamList("ショット_狙撃_nWAY弾",
               {
                   {"X000", "----------", ""},
                   {"I000", "属性ID(標的)", "-1"},
                   {"I001", "ｷｬﾗID(ｼｮｯﾄ)", "-1"},
                   {"I002", "nWAY数", "3"},
                   {"F000", "発射角", "30"},
                   {"X000", "", ""},
               },
               "攻撃03(自機狙い 3WAY)\n「チップ連続作成」と組合わせで連射可。\n発射角度変更で任意角に発射可。");
}

bool ActSTG_Shot_02::Action(Chip* chip) { return ActDoNothing(chip); }
bool ActSTG_Shot_02::AfterAction(Chip* chip) { return ActDoNothing(chip); }

ActSTG_Shot_03::ActSTG_Shot_03() { BuildDesc(); }

void ActSTG_Shot_03::MakeParamList() {
  SetParamList("ショット_範囲ランダム",
               {
                   {"X000", "----------", ""},
                   {"F000", "移動量", "0.2"},
                   {"F001", "発射角", "0"},
                   {"F002", "ランダム発射範囲幅", "4"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I011", "ﾓｰｼｮﾝID(通常)", "-1"},
                   {"X000", "", ""},
               },
               "攻撃06(左方向範囲ランダム連射)\n「チップ連続作成」と組合わせで連射可。\n発射角変更で、左以外にも撃てます。");
}

bool ActSTG_Shot_03::Action(Chip* chip) { return ActDoNothing(chip); }
bool ActSTG_Shot_03::AfterAction(Chip* chip) { return ActDoNothing(chip); }

ActSTG_Shot_04::ActSTG_Shot_04() { BuildDesc(); }

void ActSTG_Shot_04::MakeParamList() {
  SetParamList("ショット_扇型ランダム",
               {
                   {"X000", "----------", ""},
                   {"F000", "移動量", "0.2"},
                   {"F001", "発射角", "0"},
                   {"F002", "ランダム発射範囲角", "30"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I011", "ﾓｰｼｮﾝID(通常)", "-1"},
                   {"X000", "", ""},
               },
               "攻撃07(左方向漏斗ランダム)\n「チップ連続作成」と組合わせで連射可。\n発射角度変更で任意角に発射可。\nランダム発射範囲角360で全方向。");
}

bool ActSTG_Shot_04::Action(Chip* chip) { return ActDoNothing(chip); }
bool ActSTG_Shot_04::AfterAction(Chip* chip) { return ActDoNothing(chip); }

ActSTG_Shot_05::ActSTG_Shot_05() { BuildDesc(); }

void ActSTG_Shot_05::MakeParamList() {
  SetParamList("ショット_放物線",
               {
                   {"X000", "----------", ""},
                   {"F000", "移動量X", "-0.4"},
                   {"F001", "射出力", "0.4"},
                   {"F002", "重力値", "0.02"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I011", "ﾓｰｼｮﾝID(通常)", "-1"},
                   {"X000", "", ""},
               },
               "攻撃08(放物線)\n");
}

bool ActSTG_Shot_05::Action(Chip* chip) { return ActDoNothing(chip); }
bool ActSTG_Shot_05::AfterAction(Chip* chip) { return ActDoNothing(chip); }

ActSTG_Shot_06::ActSTG_Shot_06() { BuildDesc(); }

void ActSTG_Shot_06::MakeParamList() {
  SetParamList("ショット_誘導00(通常)",
               {
                   {"X000", "----------", ""},
                   {"F000", "移動量", "0.2"},
                   {"F001", "旋回角上限", "3.0"},
                   {"F002", "追尾時間f", "120"},
                   {"F003", "画面外加速度", "0.1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I000", "属性ID(標的ｷｬﾗ)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I011", "ﾓｰｼｮﾝID(通常)", "-1"},
                   {"X000", "", ""},
               },
               "誘導01(1追尾)\n");
}

bool ActSTG_Shot_06::Action(Chip* chip) { return ActDoNothing(chip); }
bool ActSTG_Shot_06::AfterAction(Chip* chip) { return ActDoNothing(chip); }

ActSTG_Shot_07::ActSTG_Shot_07() { BuildDesc(); }

void ActSTG_Shot_07::MakeParamList() {
  SetParamList("ショット_誘導01(直進・追尾)",
               {
                   {"X000", "----------", ""},
                   {"F000", "移動量", "0.2"},
                   {"F004", "発射角", "0"},
                   {"I000", "直進時間f", "10"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"F001", "旋回角上限", "3.0"},
                   {"F002", "追尾時間f", "120"},
                   {"F003", "画面外加速度", "0.1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I001", "属性ID(標的ｷｬﾗ)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I011", "ﾓｰｼｮﾝID(通常)", "-1"},
                   {"X000", "", ""},
               },
               "誘導02(1直進 2追尾)\n");
}

bool ActSTG_Shot_07::Action(Chip* chip) { return ActDoNothing(chip); }
bool ActSTG_Shot_07::AfterAction(Chip* chip) { return ActDoNothing(chip); }

ActSTG_Shot_08::ActSTG_Shot_08() { BuildDesc(); }

void ActSTG_Shot_08::MakeParamList() {
  SetParamList("ショット_通常nWAY弾",
               {
                   {"X000", "----------", ""},
                   {"I001", "ｷｬﾗID(ｼｮｯﾄ)", "-1"},
                   {"I002", "nWAY数", "3"},
                   {"F000", "発射角", "30"},
                   {"F001", "発射方向", "999"},
                   {"X000", "", ""},
               },
               "発射方向を360以上に設定した場合、作成時の発射角を継承します。\n");
}

bool ActSTG_Shot_08::Action(Chip* chip) { return ActDoNothing(chip); }
bool ActSTG_Shot_08::AfterAction(Chip* chip) { return ActDoNothing(chip); }

ActSTG_Shot_09::ActSTG_Shot_09() { BuildDesc(); }

void ActSTG_Shot_09::MakeParamList() {
  SetParamList("ショット_ワインダー",
               {
                   {"X000", "----------", ""},
                   {"F000", "移動量", "0.2"},
                   {"I000", "属性ID(X方向・Y位置)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I011", "ﾓｰｼｮﾝID(通常)", "-1"},
                   {"X000", "", ""},
               },
               "なし");
}

bool ActSTG_Shot_09::Action(Chip* chip) { return ActDoNothing(chip); }
bool ActSTG_Shot_09::AfterAction(Chip* chip) { return ActDoNothing(chip); }
