#include "actors/commands.h"

#include "sound/sound_table.h"

bool ActDoNothing(Chip* chip) { return true; }

ActCom_Non::ActCom_Non() { BuildDesc(); }

void ActCom_Non::MakeParamList() {
  SetParamList("何もしない", {}, "なし");
}

bool ActCom_Non::Action(Chip* chip) { return ActDoNothing(chip); }
bool ActCom_Non::AfterAction(Chip* chip) { return ActDoNothing(chip); }

ActCom_Move::ActCom_Move() { BuildDesc(); }

void ActCom_Move::MakeParamList() {
  SetParamList("移動",
               {
                   {"X000", "----------", ""},
                   {"F000", "移動量X", "0"},
                   {"F001", "移動量Y", "0"},
                   {"F002", "移動量Z", "0"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I011", "ﾓｰｼｮﾝID(通常)", "-1"},
                   {"X000", "", ""},
               },
               "なし");
}

bool ActCom_Move::Action(Chip* chip) { return ActDoNothing(chip); }
bool ActCom_Move::AfterAction(Chip* chip) { return ActDoNothing(chip); }

ActCom_Rotate::ActCom_Rotate() { BuildDesc(); }

void ActCom_Rotate::MakeParamList() {
  SetParamList("回転ＹＰＲ",
               {
                   {"X000", "----------", ""},
                   {"F000", "ヨー", "0"},
                   {"F001", "ピッチ", "0"},
                   {"F002", "ロール", "0"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I011", "ﾓｰｼｮﾝID(通常)", "-1"},
                   {"X000", "", ""},
               },
               "ヨー(Y軸回) ピッチ(X軸回) ロール(Z軸回)");
}

bool ActCom_Rotate::Action(Chip* chip) { return ActDoNothing(chip); }
bool ActCom_Rotate::AfterAction(Chip* chip) { return ActDoNothing(chip); }

ActCom_Scroll::ActCom_Scroll() { BuildDesc(); }

void ActCom_Scroll::MakeParamList() {
  SetParamList("スクロール変更",
               {
                   {"F000", "移動量X", "0"},
                   {"F001", "移動量Y", "0"},
                   {"F002", "移動量Z", "0"},
               },
               "なし");
}

bool ActCom_Scroll::Action(Chip* chip) { return ActDoNothing(chip); }
bool ActCom_Scroll::AfterAction(Chip* chip) { return ActDoNothing(chip); }

ActCom_Create_00::ActCom_Create_00() { BuildDesc(); }

void ActCom_Create_00::MakeParamList() {
  SetParamList("チップ連続作成",
               {
                   {"I000", "ｷｬﾗID(作成)", "-1"},
                   {"I001", "作成間隔f", "5"},
                   {"I002", "作成回数", "10"},
               },
               "チップを連続作成します。\n他のキャラと組合わせて使用して下さい。\n作成間隔0で、一括作成。");
}

bool ActCom_Create_00::Action(Chip* chip) { return ActDoNothing(chip); }
bool ActCom_Create_00::AfterAction(Chip* chip) { return ActDoNothing(chip); }

ActCom_Create_01::ActCom_Create_01() { BuildDesc(); }

void ActCom_Create_01::MakeParamList() {
  SetParamList("チップ複数作成",
               {
                   {"A031", "----- 1 -----", ""},
                   {"I000", "ｷｬﾗID(作成)", "-1"},
                   {"F000", "相対座標_X", "0"},
                   {"F001", "相対座標_Y", "0"},
                   {"F002", "相対座標_Z", "0"},
                   {"A031", "----- 2 -----", ""},
                   {"I001", "ｷｬﾗID(作成)", "-1"},
                   {"F003", "相対座標_X", "0"},
                   {"F004", "相対座標_Y", "0"},
                   {"F005", "相対座標_Z", "0"},
                   {"A031", "----- 3 -----", ""},
                   {"I002", "ｷｬﾗID(作成)", "-1"},
                   {"F006", "相対座標_X", "0"},
                   {"F007", "相対座標_Y", "0"},
                   {"F008", "相対座標_Z", "0"},
                   {"A031", "----- 4 -----", ""},
                   {"I003", "ｷｬﾗID(作成)", "-1"},
                   {"F009", "相対座標_X", "0"},
                   {"F010", "相対座標_Y", "0"},
                   {"F011", "相対座標_Z", "0"},
                   {"A031", "----- 5 -----", ""},
                   {"I004", "ｷｬﾗID(作成)", "-1"},
                   {"F012", "相対座標_X", "0"},
                   {"F013", "相対座標_Y", "0"},
                   {"F014", "相対座標_Z", "0"},
               },
               "複数のキャラを作成します。\n他のキャラと組合わせて使用して下さい。\n最大で5個作成出来ます。\nチップ複数作成を作成する事も出来ます。\n相対座標_X0:Y0:Z0でチップ位置に作成。\n");
}

bool ActCom_Create_01::Action(Chip* chip) { return ActDoNothing(chip); }
bool ActCom_Create_01::AfterAction(Chip* chip) { return ActDoNothing(chip); }

ActCom_Create_02::ActCom_Create_02() { BuildDesc(); }

void ActCom_Create_02::MakeParamList() {
  SetParamList("チップタイマー作成",
               {
                   {"I000", "ｷｬﾗID(作成)", "-1"},
                   {"I001", "nミリ秒後(ms)", "1000"},
               },
               "チップをnミリ秒後に作成します。\n他のキャラと組合わせて使用して下さい。");
}

bool ActCom_Create_02::Action(Chip* chip) { return ActDoNothing(chip); }
bool ActCom_Create_02::AfterAction(Chip* chip) { return ActDoNothing(chip); }

ActCom_MotionTest::ActCom_MotionTest() { BuildDesc(); }

void ActCom_MotionTest::MakeParamList() {
  SetParamList("モーションテスト",
               {
                   {"I000", "ﾓｰｼｮﾝID(Test)", "-1"},
                   {"I001", "再生回数", "-1"},
               },
               "再生回数 -1:無限ループ");
}

bool ActCom_MotionTest::Action(Chip* chip) { return ActDoNothing(chip); }
bool ActCom_MotionTest::AfterAction(Chip* chip) { return ActDoNothing(chip); }

ActCom_MotionEffect::ActCom_MotionEffect() { BuildDesc(); }

void ActCom_MotionEffect::MakeParamList() {
  SetParamList("モーションエフェクト",
               {
                   {"I000", "ﾓｰｼｮﾝID(ｴﾌｪｸﾄ)", "-1"},
                   {"I001", "ループ回数", "1"},
                   {"I002", "消滅", "1"},
               },
               "ループ回数[ -1 ]で無限ループ\n");
}

bool ActCom_MotionEffect::Action(Chip* chip) { return ActDoNothing(chip); }
bool ActCom_MotionEffect::AfterAction(Chip* chip) { return ActDoNothing(chip); }

ActCom_SpriteDraw_00::ActCom_SpriteDraw_00() { BuildDesc(); }

void ActCom_SpriteDraw_00::MakeParamList() {
  SetParamList("ｽﾌﾟﾗｲﾄ描画_標準",
               {
                   {"A031", "----- SpriteID -----", ""},
                   {"I000", "ｽﾌﾟﾗｲﾄID(0)", "-1"},
                   {"A031", "", ""},
                   {"A031", "----- その他 -----", ""},
                   {"I010", "ﾌｪｰﾄﾞ時間f", "60"},
                   {"I011", "表示時間f", "180"},
                   {"A031", "", ""},
               },
               "なし");
}

bool ActCom_SpriteDraw_00::Action(Chip* chip) { return ActDoNothing(chip); }
bool ActCom_SpriteDraw_00::AfterAction(Chip* chip) { return ActDoNothing(chip); }

ActCom_SoundPlay::ActCom_SoundPlay() : m_SoundTable(GetSoundTable()) { BuildDesc(); }

void ActCom_SoundPlay::MakeParamList() {
  SetParamList("サウンド再生",
               {
                   {"I000", "サウンドID", "-1"},
               },
               "サウンドIDは、サウンド設定から取得");
}

bool ActCom_SoundPlay::Action(Chip* chip) { return ActDoNothing(chip); }
bool ActCom_SoundPlay::AfterAction(Chip* chip) { return ActDoNothing(chip); }

ActCom_SoundStop::ActCom_SoundStop() : m_SoundTable(GetSoundTable()) { BuildDesc(); }

void ActCom_SoundStop::MakeParamList() {
  SetParamList("サウンド停止",
               {
                   {"I000", "サウンド[ID]", "-1"},
                   {"I001", "サウンド[ﾄﾗｯｸ]", "-1"},
                   {"I002", "フェード時間[ms]", "0"},
               },
               "サウンド [ID] or [ﾄﾗｯｸ] のどちらか設定\n両方設定時は [ﾄﾗｯｸ] 優先\nフェード時間 0[ms]:即停止\n");
}

bool ActCom_SoundStop::Action(Chip* chip) { return ActDoNothing(chip); }
bool ActCom_SoundStop::AfterAction(Chip* chip) { return ActDoNothing(chip); }

ActCom_SceneEnd::ActCom_SceneEnd() { BuildDesc(); }

void ActCom_SceneEnd::MakeParamList() {
  SetParamList("シーン終了フラグ", {}, "なし");
}

bool ActCom_SceneEnd::Action(Chip* chip) { return ActDoNothing(chip); }
bool ActCom_SceneEnd::AfterAction(Chip* chip) { return ActDoNothing(chip); }
