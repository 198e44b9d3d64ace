/*
 * Movement, shooting and end of life of the eleven enemy classes. Each Action is a state machine
 * on chip->State: the first frame only fills the chip's work record and hit points, later frames
 * move the chip by changing row 3 of World and may create a shot. Tuning values are read by key
 * number through Params, so the descriptions near the top and the reads in the actions must agree.
 * The after-action then steps the motion, applies damage and culls; the last two classes also
 * choose their motions there. Timers are compared first and advanced afterwards, which the frame
 * counts in the examples below rely on.
 */
#include "actors/enemies.h"

#include <cmath>
#include <limits>

#include "game/play_record.h"
#include "graphics/camera.h"
#include "graphics/chara_game_def.h"
#include "stage/chip.h"
#include "stage/runtime_deps.h"
#include "stage/stg_math.h"

namespace {

// Handed to TakeDamage by both after-action tails, so a change here shows in all eleven classes.
const float kFlash[4] = {3.0f, 0.0f, 0.0f, 1.0f};

// Parameters of the chip's chara by key number. Every key a class reads is
// in its own description; a chara of another class reads -1 (none) and 0.
struct Params {
  const CharaGameDef* def;
  float F(int k) const { return def->ParamFOr(size_t(k), 0.0f); }
  // The -1 matters for counts as well as for IDs. A frame count of -1 is already exceeded by a
  // timer of 0, so such a wait ends at once.
  int32_t I(int k) const { return def->ParamIOr(size_t(k), -1); }
};

const CharaGameDef* DefOf(const Chip* chip) { return chip ? CharaDef(chip->GetChara()) : nullptr; }

// Degrees to radians with the single-precision pi, computed in double.
float Rad(float deg) {
  return static_cast<float>(static_cast<double>(deg) * static_cast<double>(3.1415927f) / 180.0);
}

// A timer exceeds a frame count only when strictly past it.
bool Exceeds(float timer, int32_t n) { return static_cast<float>(n) < timer; }

// Truncation toward zero that stays inside i32 for any value from data.
int32_t TruncToI32(float v) {
  // NaN is the one value unequal to itself. It has to be caught first, because it would fail both
  // range tests below and reach the cast.
  if (!(v == v)) return 0;
  // As a float this constant rounds up to 2147483648, so the test with >= catches the first value
  // that no longer fits. The cast of such a value would be undefined behaviour.
  if (v >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Stops at the largest value instead of overflowing, since signed overflow is undefined; a counter
// that has reached it stays there.
int32_t IncI32(int32_t v) { return v < std::numeric_limits<int32_t>::max() ? v + 1 : v; }

// Chooses per chara whether the model turns with its movement. The callers test it before they
// turn the chip; the three-leg classes at the end do not use it.
bool FacesTravel(const Chip* chip) { return CharaGameFlag(chip->GetChara(), 10); }

// Keeps scale and position, takes the roll about Z (the model's front is -X).
void FaceRoll(Chip* chip, float roll) {
  const float angles[3] = {0.0f, 0.0f, roll};
  MakeWorldMatrix(&chip->World, angles, nullptr, &chip->World);
}

// Faces the way the chip went from (px, py) this frame.
void FaceMove(Chip* chip, float px, float py) {
  // The difference is taken old minus new because the front is -X. A chip that went from (5, 0) to
  // (4, 0) gives atan2(0, 1) = 0, so travel toward -X needs no roll.
  FaceRoll(chip, std::atan2(py - chip->Y(), px - chip->X()));
}

void Fire(GameAct_Base* act, Chip* chip, int32_t chara, Chip* parent) {
  // Hands over a copy of the whole matrix, rotation and scale included, whereas CreateAtPosition
  // below hands over the position alone.
  const plat::Matrix m = chip->World;
  act->CreateChip(chara, parent, m);
}

// A chip of chara c at the chip's position, without rotation or scale.
void CreateAtPosition(GameAct_Base* act, Chip* chip, int32_t chara) {
  plat::Matrix m;
  m.m[3][0] = chip->X();
  m.m[3][1] = chip->Y();
  m.m[3][2] = chip->Z();
  act->CreateChip(chara, nullptr, m);
}

void MoveBy(Chip* chip, float dx, float dy) {
  chip->World.m[3][0] += dx;
  chip->World.m[3][1] += dy;
}

// First frame of every enemy: hit points, no attacker, motion taken up afresh.
void SetUpBase(Chip* chip) {
  chip->HitPoints = CharaGameInt(chip->GetChara(), 2);
  chip->LastAttacker = 0;
  chip->MotionCurrent = -1;
  chip->MotionStep = 0;
}

// For the classes that loop one motion, I011, for their whole life. The three-leg classes call
// SetUpBase alone, because their after-actions choose the motions.
void SetUpEnemy(Chip* chip, const Params& p) {
  SetUpBase(chip);
  chip->MotionRequest = p.I(11);
  chip->MotionLoops = -1;
}

// (-v cos a, -v sin a): a straight move of v at angle a degrees.
void StraightMove(float v, float deg, float* mx, float* my) {
  // Angle 0 therefore heads toward -X and a positive angle heads down: v = 0.2 gives (-0.2, 0) at
  // 0 degrees and (0, -0.2) at 90. FaceRoll takes the same angle, so the model and its path agree.
  // ThreeLegAction uses the opposite sign.
  const float a = Rad(deg);
  *mx = -v * std::cos(a);
  *my = -v * std::sin(a);
}

plat::Vec3 CameraPos(const PlayRecord* rec) {
  // Without a camera the position counts as the origin, so the ranges of the random mover are then
  // plain world coordinates.
  return rec->Camera ? rec->Camera->m_Pos : plat::Vec3{0.0f, 0.0f, 0.0f};
}

}  // namespace

// Shared after-action of the first nine classes. It works on the position that Action has just
// set, and takes the explosion chara from I015 and the two sounds from I012 and I013, which is why
// each description lists these keys under the same numbers. A chip without a definition returns
// false before anything is touched.
bool ActEnemyAfterAction(ActSTG_Base* act, Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  const Params p{def};
  act->StepMotion(chip);
  act->TakeDamage(chip, p.I(15), p.I(12), p.I(13), kFlash);
  act->CullOffField(chip);
  return true;
}

ActSTG_Zako_00::ActSTG_Zako_00() { BuildDesc(); }

// Action reads these keys by number alone, so renumbering a row here means changing the matching
// p.F or p.I there. The X000 rows are not read by the actions. I002 is a repeat interval in this
// class.
void ActSTG_Zako_00::MakeParamList() {
  SetParamList("ザコ_00(直進)",
               {
                   {"X000", "----------", ""},
                   {"F000", "移動量", "0.2"},
                   {"F001", "直進角度(Z回転)", "0"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I001", "ｷｬﾗID(ｼｮｯﾄ)", "-1"},
                   {"I002", "ｼｮｯﾄ発射間隔f", "20"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I015", "ｷｬﾗID(爆破)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I012", "ｻｳﾝﾄﾞID(ﾀﾞﾒｰｼﾞ)", "-1"},
                   {"I013", "ｻｳﾝﾄﾞID(爆破)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I011", "ﾓｰｼｮﾝID(通常)", "-1"},
                   {"X000", "", ""},
               },
               "動き01(1直進)");
}


ActSTG_Zako_01::ActSTG_Zako_01() { BuildDesc(); }

// I002 is the wait before one single shot here, not an interval as in the class above. I000 is the
// lifetime, after which the chara in I014 takes the enemy's place.
void ActSTG_Zako_01::MakeParamList() {
  SetParamList("ザコ_01(直進・消滅)",
               {
                   {"X000", "----------", ""},
                   {"F000", "移動量", "0.5"},
                   {"F001", "直進角度(Z回転)", "0"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I001", "ｷｬﾗID(ｼｮｯﾄ)", "-1"},
                   {"I002", "ｼｮｯﾄ発射時間f", "30"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I000", "消滅時間f", "70"},
                   {"I014", "ｷｬﾗID(消滅)", "-1"},
                   {"I015", "ｷｬﾗID(爆破)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I012", "ｻｳﾝﾄﾞID(ﾀﾞﾒｰｼﾞ)", "-1"},
                   {"I013", "ｻｳﾝﾄﾞID(爆破)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I011", "ﾓｰｼｮﾝID(通常)", "-1"},
                   {"X000", "", ""},
               },
               "ココに備考を書く");
}


ActSTG_Zako_02::ActSTG_Zako_02() { BuildDesc(); }

// There are no shot keys, in line with the Action of this class, which creates nothing.
void ActSTG_Zako_02::MakeParamList() {
  SetParamList("ザコ_02(蛇行)",
               {
                   {"X000", "----------", ""},
                   {"F000", "移動量X", "0.1"},
                   {"F001", "Sカーブ半径", "5"},
                   {"F002", "Sカーブ移動量", "0.04"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I015", "ｷｬﾗID(爆破)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I012", "ｻｳﾝﾄﾞID(ﾀﾞﾒｰｼﾞ)", "-1"},
                   {"I013", "ｻｳﾝﾄﾞID(爆破)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I011", "ﾓｰｼｮﾝID(通常)", "-1"},
                   {"X000", "", ""},
               },
               "動き03(1蛇行)");
}


ActSTG_Zako_03::ActSTG_Zako_03() { BuildDesc(); }

// The integer keys follow the order of the states: I000 ends the wave, I001 is the wait before the
// shot, I002 the shot itself and I003 the pause after it. F003 to F005 belong to the straight run
// at the end.
void ActSTG_Zako_03::MakeParamList() {
  SetParamList("ザコ_03(蛇行・直進)",
               {
                   {"X000", "----------", ""},
                   {"F000", "移動量X", "0.1"},
                   {"F001", "Sカーブ半径", "6"},
                   {"F002", "Sカーブ移動量", "0.04"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I000", "停止までの時間f", "240"},
                   {"I001", "発射までの時間f", "30"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I002", "ｷｬﾗID(ｼｮｯﾄ)", "-1"},
                   {"I003", "停止時間f", "30"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"F003", "直進移動量", "0.2"},
                   {"F004", "直進加速度", "0.05"},
                   {"F005", "直進角度(Z回転)", "0"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I015", "ｷｬﾗID(爆破)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I012", "ｻｳﾝﾄﾞID(ﾀﾞﾒｰｼﾞ)", "-1"},
                   {"I013", "ｻｳﾝﾄﾞID(爆破)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I011", "ﾓｰｼｮﾝID(通常)", "-1"},
                   {"X000", "", ""},
               },
               "動き04(1蛇行・2直進)");
}


ActSTG_Zako_04::ActSTG_Zako_04() { BuildDesc(); }

// The keys are laid out in strides of three: leg n, counted from 0, reads angle F(n), speed
// F(n+3), acceleration F(n+6) and frames I(n). Action depends on this layout.
void ActSTG_Zako_04::MakeParamList() {
  SetParamList("ザコ_04(直進・直進・直進)",
               {
                   {"X000", "----------1", ""},
                   {"F000", "直進角度", "-40"},
                   {"F003", "移動量", "0.2"},
                   {"F006", "加速度", "0.1"},
                   {"I000", "次移動時間f", "30"},
                   {"X000", "----------2", ""},
                   {"F001", "直進角度", "60"},
                   {"F004", "移動量", "0.2"},
                   {"F007", "加速度", "0.3"},
                   {"I001", "次移動時間f", "30"},
                   {"X000", "----------3", ""},
                   {"F002", "直進角度", "-30"},
                   {"F005", "移動量", "0.2"},
                   {"F008", "加速度", "0.4"},
                   {"I002", "次移動時間f", "999"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I003", "ｷｬﾗID(ｼｮｯﾄ)", "-1"},
                   {"I004", "ｼｮｯﾄ発射時間f", "25"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I015", "ｷｬﾗID(爆破)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I012", "ｻｳﾝﾄﾞID(ﾀﾞﾒｰｼﾞ)", "-1"},
                   {"I013", "ｻｳﾝﾄﾞID(爆破)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I011", "ﾓｰｼｮﾝID(通常)", "-1"},
                   {"X000", "", ""},
               },
               "動き05(1直進・2直進・3直進)\n加速度0で、等速移動になります。");
}


ActSTG_Zako_05::ActSTG_Zako_05() { BuildDesc(); }

// Two legs, so the stride is two: leg n reads F(n), F(n+2), F(n+4) and I(n). I002 is the pause
// between them and not a third leg.
void ActSTG_Zako_05::MakeParamList() {
  SetParamList("ザコ_05(直進・停止・直進)",
               {
                   {"X000", "----------", ""},
                   {"F000", "直進角度", "-45"},
                   {"F002", "移動量", "0.2"},
                   {"F004", "加速度", "0.1"},
                   {"I000", "次移動時間f", "30"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I002", "停止時間f", "30"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"F001", "直進角度", "30"},
                   {"F003", "移動量", "0.1"},
                   {"F005", "加速度", "0.5"},
                   {"I001", "次移動時間f", "999"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I003", "ｷｬﾗID(ｼｮｯﾄ)", "-1"},
                   {"I004", "ｼｮｯﾄ発射時間f", "50"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I015", "ｷｬﾗID(爆破)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I012", "ｻｳﾝﾄﾞID(ﾀﾞﾒｰｼﾞ)", "-1"},
                   {"I013", "ｻｳﾝﾄﾞID(爆破)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I011", "ﾓｰｼｮﾝID(通常)", "-1"},
                   {"X000", "", ""},
               },
               "動き06(1直進・2一時停止・3直進)\n加速度0で、等速移動になります。");
}


ActSTG_Zako_06::ActSTG_Zako_06() { BuildDesc(); }

void ActSTG_Zako_06::MakeParamList() {
  SetParamList("ザコ_06(範囲内ランダム直線)",
               {
                   {"X000", "----------", ""},
                   {"F000", "移動範囲(左)", "-5"},
                   {"F001", "移動範囲(右)", "5"},
                   {"F002", "移動範囲(上)", "5"},
                   {"F003", "移動範囲(下)", "-5"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"F004", "移動量", "0.2"},
                   {"F005", "加速度", "0.2"},
                   {"I001", "移動回数", "10"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I003", "ｷｬﾗID(ｼｮｯﾄ)", "-1"},
                   {"I004", "ｼｮｯﾄ発射間隔f", "60"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I015", "ｷｬﾗID(爆破)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I012", "ｻｳﾝﾄﾞID(ﾀﾞﾒｰｼﾞ)", "-1"},
                   {"I013", "ｻｳﾝﾄﾞID(爆破)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I011", "ﾓｰｼｮﾝID(通常)", "-1"},
                   {"X000", "", ""},
               },
               "動き07(1範囲内ランダムの直線)\n移動範囲表示 0:非表示 1:表示\n移動範囲 画面中心X0Y0 左-右+上+下-");
}


ActSTG_Zako_07::ActSTG_Zako_07() { BuildDesc(); }

// F000 is an angle in radians per frame, not a distance. The path speed comes from its product
// with the radii F001 and F002.
void ActSTG_Zako_07::MakeParamList() {
  SetParamList("ザコ_07(弧)",
               {
                   {"X000", "----------", ""},
                   {"F000", "移動量", "0.04"},
                   {"F001", "半径X", "25"},
                   {"F002", "半径Y", "6"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I000", "ｷｬﾗID(ｼｮｯﾄ)", "-1"},
                   {"I001", "ｼｮｯﾄ発射時間f", "60"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I015", "ｷｬﾗID(爆破)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I012", "ｻｳﾝﾄﾞID(ﾀﾞﾒｰｼﾞ)", "-1"},
                   {"I013", "ｻｳﾝﾄﾞID(爆破)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I011", "ﾓｰｼｮﾝID(通常)", "-1"},
                   {"X000", "", ""},
               },
               "動き08(弧)\n上旋回は、半径Yにマイナス値");
}


ActSTG_Zako_08::ActSTG_Zako_08() { BuildDesc(); }

// I002 is the attribute searched for when the enemy starts. If no chip is found the enemy removes
// itself on its next frame, so the key has to name a target that is in play.
void ActSTG_Zako_08::MakeParamList() {
  SetParamList("ザコ_08(一定距離を周り攻撃)",
               {
                   {"X000", "----------", ""},
                   {"F000", "移動量", "0.1"},
                   {"F001", "旋回角上限", "2.0"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I003", "追従時間f", "300"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I002", "属性ID(標的ｷｬﾗ)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I000", "ｷｬﾗID(ｼｮｯﾄ)", "-1"},
                   {"I001", "ｼｮｯﾄ発射間隔f", "30"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I015", "ｷｬﾗID(爆破)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I012", "ｻｳﾝﾄﾞID(ﾀﾞﾒｰｼﾞ)", "-1"},
                   {"I013", "ｻｳﾝﾄﾞID(爆破)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I011", "ﾓｰｼｮﾝID(通常)", "-1"},
                   {"X000", "", ""},
               },
               "[※注意]属性ID(標的ｷｬﾗ)は必ず設定\n追従時間を過ぎると追わなくなります");
}


ActSTG_Zako_09::ActSTG_Zako_09() { BuildDesc(); }

// Strides of three again, but without acceleration keys, since the ramps are worked out from speed
// and frame count. I016 to I023 are the motions that AfterAction picks by leg and phase.
void ActSTG_Zako_09::MakeParamList() {
  SetParamList("ザコ_09(直進・直進・直進)",
               {
                   {"X000", "---------- 1", ""},
                   {"F000", "直進角度", "180"},
                   {"F003", "移動量", "0.3"},
                   {"I000", "次移動時間f", "50"},
                   {"X000", "", ""},
                   {"X000", "---------- 2", ""},
                   {"F001", "直進角度", "-90"},
                   {"F004", "移動量", "0.05"},
                   {"I001", "次移動時間f", "280"},
                   {"X000", "", ""},
                   {"X000", "---------- 3", ""},
                   {"F002", "直進角度", "180"},
                   {"F005", "移動量", "1.0"},
                   {"I002", "次移動時間f", "100"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I003", "ｷｬﾗID(ｼｮｯﾄ)", "-1"},
                   {"I004", "ｼｮｯﾄ発射時間f", "25"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I015", "ｷｬﾗID(爆破)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I012", "ｻｳﾝﾄﾞID(ﾀﾞﾒｰｼﾞ)", "-1"},
                   {"I013", "ｻｳﾝﾄﾞID(爆破)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I016", "ﾓｰｼｮﾝID(直進1)", "-1"},
                   {"I017", "ﾓｰｼｮﾝID(減速1)", "-1"},
                   {"I018", "ﾓｰｼｮﾝID(減速2)", "-1"},
                   {"I019", "ﾓｰｼｮﾝID(加速1)", "-1"},
                   {"I020", "ﾓｰｼｮﾝID(直進2)", "-1"},
                   {"I021", "ﾓｰｼｮﾝID(発射)", "-1"},
                   {"I022", "ﾓｰｼｮﾝID(加速2)", "-1"},
                   {"I023", "ﾓｰｼｮﾝID(直進3)", "-1"},
                   {"X000", "", ""},
               },
               "進行方向を向くは使えません\n");
}


ActSTG_Zako_10::ActSTG_Zako_10() { BuildDesc(); }

// The legs use the same keys as the class above, while I016 to I027 form the script in
// AfterAction. They mix motions, waits and a shot count, so a key number in that range does not
// tell its kind.
void ActSTG_Zako_10::MakeParamList() {
  SetParamList("ザコ_10(直進・直進・直進)",
               {
                   {"X000", "---------- 1", ""},
                   {"F000", "直進角度", "180"},
                   {"F003", "移動量", "0.3"},
                   {"I000", "次移動時間f", "50"},
                   {"X000", "", ""},
                   {"X000", "---------- 2", ""},
                   {"F001", "直進角度", "-90"},
                   {"F004", "移動量", "0.05"},
                   {"I001", "次移動時間f", "280"},
                   {"X000", "", ""},
                   {"X000", "---------- 3", ""},
                   {"F002", "直進角度", "180"},
                   {"F005", "移動量", "1.0"},
                   {"I002", "次移動時間f", "100"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"F015", "ｼｮｯﾄ補正_X", "0"},
                   {"F016", "ｼｮｯﾄ補正_Y", "0"},
                   {"A031", "", ""},
                   {"I003", "ｷｬﾗID(ｼｮｯﾄ)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I015", "ｷｬﾗID(爆破)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I012", "ｻｳﾝﾄﾞID(ﾀﾞﾒｰｼﾞ)", "-1"},
                   {"I013", "ｻｳﾝﾄﾞID(爆破)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I016", "ﾓｰｼｮﾝID(0101)", "-1"},
                   {"I017", "待ち時間①f", "-1"},
                   {"I018", "ﾓｰｼｮﾝID(0102)", "-1"},
                   {"I019", "ﾓｰｼｮﾝID(0201)", "-1"},
                   {"I020", "発砲回数", "5"},
                   {"I021", "発砲間隔f", "40"},
                   {"I022", "ﾓｰｼｮﾝID(発砲)", "-1"},
                   {"I023", "ﾓｰｼｮﾝID(0202)", "-1"},
                   {"I024", "待ち時間②f", "30"},
                   {"I025", "ﾓｰｼｮﾝID(0203)", "-1"},
                   {"I026", "ﾓｰｼｮﾝID(0301)", "-1"},
                   {"I027", "ﾓｰｼｮﾝID(0302)", "-1"},
                   {"X000", "", ""},
               },
               "進行方向を向くは使えません\n");
}


// ---- Straight movers ----

bool ActSTG_Zako_00::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  const Params p{def};
  const float s = SpeedFactorOf(m_FrameTimer);
  // The record lives in the chip's work area. State 0 writes both move components before any later
  // frame reads them.
  Zako00Work& w = chip->WorkAs<Zako00Work>();
  if (chip->State == 0) {
    StraightMove(p.F(0), p.F(1), &w.MoveX, &w.MoveY);
    if (FacesTravel(chip)) FaceRoll(chip, Rad(p.F(1)));
    SetUpEnemy(chip, p);
    chip->State = 1;
    return true;
  }
  MoveBy(chip, s * w.MoveX, s * w.MoveY);
  // With I002 at 20 and a speed factor of 1, Timer is 0 after a shot, reaches 21 in the next 21
  // frames, and the frame after that fires. Shots are thus 22 frames apart.
  if (Exceeds(chip->Timer, p.I(2))) {
    Fire(this, chip, p.I(1), chip);
    chip->Timer = 0.0f;
  } else {
    chip->Timer += s;
  }
  return true;
}
bool ActSTG_Zako_00::AfterAction(Chip* chip) { return ActEnemyAfterAction(this, chip); }

bool ActSTG_Zako_01::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  const Params p{def};
  const float s = SpeedFactorOf(m_FrameTimer);
  Zako01Work& w = chip->WorkAs<Zako01Work>();
  switch (chip->State) {
    case 0:
      StraightMove(p.F(0), p.F(1), &w.MoveX, &w.MoveY);
      if (FacesTravel(chip)) FaceRoll(chip, Rad(p.F(1)));
      w.ShotDone = 0;
      w.LifeTimer = 0.0f;
      SetUpEnemy(chip, p);
      chip->State = 1;
      break;
    case 1:
      // Movement, the shot and the lifetime are handled in the same frame. The lifetime has a
      // timer of its own because Timer stops counting once the shot is out.
      MoveBy(chip, s * w.MoveX, s * w.MoveY);
      if (!w.ShotDone) {
        if (Exceeds(chip->Timer, p.I(2))) {
          Fire(this, chip, p.I(1), chip);
          w.ShotDone = 1;
        } else {
          chip->Timer += s;
        }
      }
      if (Exceeds(w.LifeTimer, p.I(0))) {
        // The enemy still exists for the rest of this frame; the replacement is created on the
        // next one, in the default case.
        chip->State = 2;
      } else {
        w.LifeTimer += s;
      }
      break;
    default:
      // Vanishes into its own chara, keeping rotation and scale; no score.
      Fire(this, chip, p.I(14), nullptr);
      chip->Alive = 0;
      break;
  }
  return true;
}
bool ActSTG_Zako_01::AfterAction(Chip* chip) { return ActEnemyAfterAction(this, chip); }

// ---- Snake and arc ----

namespace {
// One frame on the wave: x runs toward -X, y is set on the sine around BaseY.
void WaveMove(Chip* chip, ZakoWaveWork& w, const Params& p, float s) {
  const float px = chip->X(), py = chip->Y();
  // x is accumulated but y is worked out afresh from BaseY, so rounding errors and a changing
  // speed factor cannot make the wave drift up or down.
  chip->World.m[3][0] = px - s * p.F(0);
  // The phase is used before it is advanced, so the first wave frame has sin(0) = 0 and starts at
  // BaseY without a jump. With F002 at 0.04 a full wave takes 2 pi / 0.04, about 157 frames at
  // factor 1.
  const float phase = p.F(2) * w.WavePhase;
  chip->World.m[3][1] = w.BaseY + p.F(1) * std::sin(phase);
  w.WavePhase += s;
  // A chip that did not move has no direction: atan2(0, 0) would give 0 and snap the model back to
  // facing -X.
  if (FacesTravel(chip) && (chip->X() != px || chip->Y() != py)) FaceMove(chip, px, py);
}
}  // namespace

bool ActSTG_Zako_02::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  const Params p{def};
  const float s = SpeedFactorOf(m_FrameTimer);
  ZakoWaveWork& w = chip->WorkAs<ZakoWaveWork>();
  if (chip->State == 0) {
    // The height at which the enemy was placed becomes the middle line of the wave.
    w.BaseY = chip->Y();
    w.WavePhase = 0.0f;
    SetUpEnemy(chip, p);
    chip->State = 1;
  } else {
    WaveMove(chip, w, p, s);
  }
  return true;
}
bool ActSTG_Zako_02::AfterAction(Chip* chip) { return ActEnemyAfterAction(this, chip); }

bool ActSTG_Zako_03::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  const Params p{def};
  const float s = SpeedFactorOf(m_FrameTimer);
  ZakoWaveWork& w = chip->WorkAs<ZakoWaveWork>();
  switch (chip->State) {
    case 0:
      w.BaseY = chip->Y();
      w.WavePhase = 0.0f;
      w.SpeedScale = 1.0f;
      // Worked out here though it is first used in the last state; nothing in between changes
      // these two values.
      StraightMove(p.F(3), p.F(5), &w.MoveX, &w.MoveY);
      chip->Timer = 0.0f;
      SetUpEnemy(chip, p);
      chip->State = 1;
      break;
    case 1:
      WaveMove(chip, w, p, s);
      // Timer is advanced at the end of every frame, the setup frame included. With I000 at 240
      // and factor 1, the first wave frame sees 1 and the 241st sees 241, which ends the wave.
      if (Exceeds(chip->Timer, p.I(0))) {
        chip->Timer = 0.0f;
        chip->State = 2;
      }
      break;
    case 2:
      if (Exceeds(chip->Timer, p.I(1))) {
        // Fired while standing still. The pause in the next state starts from a cleared timer, so
        // I003 counts from the shot and not from the stop.
        Fire(this, chip, p.I(2), chip);
        chip->Timer = 0.0f;
        chip->State = 3;
      }
      break;
    case 3:
      if (Exceeds(chip->Timer, p.I(3))) {
        chip->Timer = 0.0f;
        chip->State = 4;
      }
      break;
    case 4:
      // The turn takes a frame of its own without movement, so the model already faces the new way
      // when the straight run starts.
      if (FacesTravel(chip)) FaceRoll(chip, Rad(p.F(5)));
      chip->State = 5;
      break;
    default:
      // The scale starts at 1 and has no upper limit. With F003 at 0.2 and F004 at 0.05, the
      // twentieth frame of the run has scale 2 and moves 0.4 at factor 1. Nothing in Action ends
      // this state.
      w.SpeedScale += p.F(4);  // per frame, not scaled
      MoveBy(chip, s * w.SpeedScale * w.MoveX, s * w.SpeedScale * w.MoveY);
      break;
  }
  chip->Timer += s;
  return true;
}
bool ActSTG_Zako_03::AfterAction(Chip* chip) { return ActEnemyAfterAction(this, chip); }

bool ActSTG_Zako_07::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  const Params p{def};
  const float s = SpeedFactorOf(m_FrameTimer);
  Zako07Work& w = chip->WorkAs<Zako07Work>();
  switch (chip->State) {
    case 0:
      w.ShotDone = 0;
      // The arc starts at minus a quarter turn, where the sine is -1 and the cosine 0, so the
      // first step goes straight toward -X.
      w.ArcAngle = -1.5707964f;
      chip->Timer = 0.0f;
      SetUpEnemy(chip, p);
      chip->State = 1;
      break;
    case 1: {
      const float px = chip->X(), py = chip->Y();
      const float d = p.F(0) * s;
      // Half an ellipse walked in small steps: first toward -X, then straight down at the middle
      // (angle -pi), then toward +X. The steps in x cancel out and y changes by about -2 * F002,
      // so a radius of 6 ends some 12 units lower, and a negative radius ends higher.
      MoveBy(chip, p.F(1) * d * std::sin(w.ArcAngle), p.F(2) * d * std::cos(w.ArcAngle));
      w.ArcAngle -= d;
      // Three quarters of a turn below zero, rounded. With F000 at 0.04 and factor 1 the way from
      // -1.5708 takes 79 frames.
      if (w.ArcAngle < -4.71f) chip->State = 2;
      if (FacesTravel(chip)) FaceMove(chip, px, py);
      break;
    }
    default:
      // The same speed toward +X that the arc has at its end, so the change of state shows no
      // jump: 0.04 * 25 = 1 unit per frame at factor 1.
      MoveBy(chip, p.F(0) * p.F(1) * s, 0.0f);
      break;
  }
  // The single shot counts frames, not scaled time.
  if (!w.ShotDone) {
    // Tested in all states, the setup frame included. With I001 at 60 the shot leaves on the 62nd
    // call, whatever the speed factor.
    if (Exceeds(chip->Timer, p.I(1))) {
      Fire(this, chip, p.I(0), chip);
      w.ShotDone = 1;
    } else {
      chip->Timer += 1.0f;
    }
  }
  return true;
}
bool ActSTG_Zako_07::AfterAction(Chip* chip) { return ActEnemyAfterAction(this, chip); }

// ---- Straight legs with speed ramps ----

namespace {
// One leg's values, gathered by the caller on each frame, so that RunLegState need not know how a
// class lays out its keys.
struct LegSpec {
  float angle, speed, accel;
  int32_t frames;
};

// The leg states shared by classes 24 and 25 (1 start, 2 speed up, 3 slow
// down); true when the frame was one of them.
bool RunLegState(Chip* chip, ZakoLegWork& w, const LegSpec& leg, float s) {
  switch (chip->State) {
    case 1:
      if (FacesTravel(chip)) FaceRoll(chip, Rad(leg.angle));
      StraightMove(leg.speed, leg.angle, &w.MoveX, &w.MoveY);
      // Cleared once per leg and not between speeding up and slowing down, so the limits below
      // both count from the start of the leg.
      chip->Timer = 0.0f;
      chip->State = 2;
      return true;
    case 2:
    case 3: {
      const bool up = chip->State == 2;
      w.SpeedScale += up ? leg.accel : -leg.accel;  // per frame, not scaled
      MoveBy(chip, s * w.SpeedScale * w.MoveX, s * w.SpeedScale * w.MoveY);
      // Speeding up ends past half the frames, slowing down past the full count. With 30 frames,
      // accel 0.1 and factor 1 there are 16 frames up and 15 down, so the scale goes from 1 to 2.6
      // and back to 1.1. It is not reset between legs; the next leg starts from that 1.1.
      const float end = static_cast<float>(leg.frames) * (up ? 0.5f : 1.0f);
      if (end < chip->Timer) chip->State = up ? 3 : 4;
      return true;
    }
    default:
      return false;
  }
}

void SetUpLegs(Chip* chip, ZakoLegWork& w, const Params& p) {
  w.MoveX = w.MoveY = 0.0f;
  w.LegNo = 0;
  w.ShotDone = 0;
  // Scale 1 means the plain speed of the leg, so a leg with acceleration 0 moves evenly.
  w.SpeedScale = 1.0f;
  w.ShotTimer = 0.0f;
  SetUpEnemy(chip, p);
  chip->State = 1;
}

// Every frame after the state's work: the timer, then the single shot.
void LegTail(GameAct_Base* act, Chip* chip, ZakoLegWork& w, const Params& p, float s) {
  chip->Timer += s;
  if (!w.ShotDone) {
    // The shot has its own timer because Timer is cleared at each leg. With I004 at 25 and factor
    // 1, the setup frame sees 0 and the 27th call sees 26 and fires.
    if (Exceeds(w.ShotTimer, p.I(4))) {
      Fire(act, chip, p.I(3), chip);
      w.ShotDone = 1;
      w.ShotTimer = 0.0f;
    } else {
      w.ShotTimer += s;
    }
  }
}
}  // namespace

bool ActSTG_Zako_04::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  const Params p{def};
  const float s = SpeedFactorOf(m_FrameTimer);
  ZakoLegWork& w = chip->WorkAs<ZakoLegWork>();
  // After the last leg LegNo is 3. The clamp keeps the key numbers within the three legs even in
  // the final state, where the values are read but not used.
  const int n = w.LegNo >= 0 && w.LegNo < 3 ? w.LegNo : 2;
  const LegSpec leg{p.F(n), p.F(n + 3), p.F(n + 6), p.I(n)};
  if (chip->State == 0) {
    SetUpLegs(chip, w, p);
  } else if (!RunLegState(chip, w, leg, s)) {
    if (chip->State == 4) {
      w.LegNo += 1;
      // The next leg follows with no pause. After the third, state 5 leads to the explosion chara
      // below, created without rotation or scale.
      chip->State = w.LegNo < 3 ? 1 : 5;
    } else {
      CreateAtPosition(this, chip, p.I(15));
      chip->Alive = 0;
    }
  }
  LegTail(this, chip, w, p, s);
  return true;
}
bool ActSTG_Zako_04::AfterAction(Chip* chip) { return ActEnemyAfterAction(this, chip); }

bool ActSTG_Zako_05::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  const Params p{def};
  const float s = SpeedFactorOf(m_FrameTimer);
  ZakoLegWork& w = chip->WorkAs<ZakoLegWork>();
  const int n = w.LegNo >= 0 && w.LegNo < 2 ? w.LegNo : 1;
  const LegSpec leg{p.F(n), p.F(n + 2), p.F(n + 4), p.I(n)};
  if (chip->State == 0) {
    SetUpLegs(chip, w, p);
  } else if (!RunLegState(chip, w, leg, s)) {
    switch (chip->State) {
      case 4:
        w.LegNo += 1;
        if (w.LegNo >= 2) {
          chip->State = 6;
        } else {
          // The pause counts from here. RunLegState clears the timer again when the second leg
          // starts.
          chip->Timer = 0.0f;
          chip->State = 5;
        }
        break;
      case 5:
        // The shot timer keeps running through the pause. With a first leg of 30 frames, a pause
        // of 30 and I004 at 50, the shot at factor 1 comes on the 52nd call, while the enemy
        // stands still.
        if (Exceeds(chip->Timer, p.I(2))) chip->State = 1;
        break;
      default:
        chip->Alive = 0;  // gone without explosion or score
        break;
    }
  }
  LegTail(this, chip, w, p, s);
  return true;
}
bool ActSTG_Zako_05::AfterAction(Chip* chip) { return ActEnemyAfterAction(this, chip); }

// ---- Random points ----

namespace {
// left + (r mod W) over the truncated width; a range under one unit wide
// has no other point than its edge.
float PickInRange(float low, float high) {
  // The shift clears the top bit, so the value fits a signed integer and the remainder below is
  // not negative.
  const int32_t r = static_cast<int32_t>(Rand_U32() >> 1);
  const int32_t span = TruncToI32(high - low);
  // The upper edge itself is not picked: a range from -5 to 5 has span 10, remainders 0 to 9, and
  // so gives points from -5 to 4. The test for 0 prevents a division by zero.
  return low + (span != 0 ? static_cast<float>(r % span) : 0.0f);
}
}  // namespace

bool ActSTG_Zako_06::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  const Params p{def};
  const float s = SpeedFactorOf(m_FrameTimer);
  Zako06Work& w = chip->WorkAs<Zako06Work>();
  const plat::Vec3 cam = CameraPos(m_PlayRecord);
  auto hop = [&] {
    // The direction points from the target to the chip, hence the minus signs. It stays as aimed
    // in state 2; a hop is not steered afterwards.
    MoveBy(chip, w.SpeedScale * (-p.F(4) * w.DirX * s), w.SpeedScale * (-p.F(4) * w.DirY * s));
  };
  // Distance to the picked point, moved with the screen since the aim.
  auto distance = [&] {
    const plat::Vec3 point{w.PickCameraX - cam.x + w.TargetX, w.PickCameraY - cam.y + w.TargetY,
                           0.0f};
    return GetDistance3D({chip->X(), chip->Y(), 0.0f}, point);
  };
  switch (chip->State) {
    case 0:
      w.TargetX = w.TargetY = w.DirX = w.DirY = 0.0f;
      w.PickCameraX = w.PickCameraY = w.HalfDistance = 0.0f;
      w.SpeedScale = 1.0f;
      w.MoveCount = 0;
      chip->Timer = 0.0f;
      SetUpEnemy(chip, p);
      chip->State = 1;
      break;
    case 1: {
      // Range relative to the screen centre, as the camera's offset rect.
      const float left = p.F(0) - cam.x, right = p.F(1) - cam.x;
      const float top = p.F(2) - cam.y, bottom = p.F(3) - cam.y;
      w.TargetX = PickInRange(left, right);
      w.TargetY = PickInRange(bottom, top);
      w.HalfDistance =
          0.5f * GetDistance3D({chip->X(), chip->Y(), 0.0f}, {w.TargetX, w.TargetY, 0.0f});
      // Half of more than 2 means a target more than 4 units away. A nearer point is dropped, and
      // the chip stays put in this state and picks again on the next frame.
      if (w.HalfDistance > 2.0f) chip->State = 2;
      break;
    }
    case 2: {
      const float phi = std::atan2(chip->Y() - w.TargetY, chip->X() - w.TargetX);
      w.DirX = std::cos(phi);
      w.DirY = std::sin(phi);
      // Kept so that the distance test can allow for any camera movement during the hop.
      w.PickCameraX = cam.x;
      w.PickCameraY = cam.y;
      if (FacesTravel(chip)) FaceRoll(chip, phi);
      chip->State = 3;
      break;
    }
    case 3:
      // Unlike in the leg classes, the acceleration here is multiplied by the speed factor.
      w.SpeedScale += s * p.F(5);
      hop();
      // The middle of the hop, where speeding up turns into slowing down. It is also where hops
      // are counted: with I001 at 10, nine hops end in a stop, and the tenth goes over to state 5
      // here.
      if (distance() < w.HalfDistance) {
        w.MoveCount = IncI32(w.MoveCount);
        chip->State = w.MoveCount >= p.I(1) ? 5 : 4;
      }
      break;
    case 4:
      w.SpeedScale -= s * p.F(5);
      hop();
      // Close enough counts as arrived, since steps of this size would seldom hit the point
      // exactly. The scale goes back to 1 so that each hop starts at plain speed.
      if (distance() < 1.0f) {
        w.SpeedScale = 1.0f;
        chip->State = 1;
      }
      break;
    default:
      // The last hop keeps accelerating past its target along the same line, with no end in this
      // Action.
      w.SpeedScale += s * p.F(5);
      hop();
      break;
  }
  // Runs in each state, so the enemy also fires while it is picking or aiming. The repeat works as
  // in the first class.
  if (Exceeds(chip->Timer, p.I(4))) {
    Fire(this, chip, p.I(3), chip);
    chip->Timer = 0.0f;
  } else {
    chip->Timer += s;
  }
  return true;
}
bool ActSTG_Zako_06::AfterAction(Chip* chip) { return ActEnemyAfterAction(this, chip); }

// ---- Pursuit ----

bool ActSTG_Zako_08::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  const Params p{def};
  const float s = SpeedFactorOf(m_FrameTimer);
  Zako08Work& w = chip->WorkAs<Zako08Work>();
  if (chip->State == 0) {
    // Clears what an earlier use of the work area may have left, including the velocity that
    // SteerToward updates from frame to frame.
    w = Zako08Work{};
    Chip* target = FindNearestChip(p.I(2), chip);
    w.Target.Set(target);
    if (target) {
      w.TargetX = target->X();
      w.TargetY = target->Y();
    }
    chip->Timer = 0.0f;
    SetUpEnemy(chip, p);
    // State 1 pursues, 2 flies on after the follow time, and 3 removes the chip on its next frame.
    chip->State = target ? 1 : 3;
    return true;
  }
  if (chip->State == 3) {
    chip->Alive = 0;  // no target: gone without score
    return true;
  }
  // The target is read only while it is still in play; otherwise the enemy
  // keeps heading for where it was last seen.
  if (const Chip* target = w.Target.Get(this)) {
    w.TargetX = target->X();
    w.TargetY = target->Y();
  }
  const bool pursue = chip->State == 1;
  // Once pursuit is over, 0 is passed as the turn limit. Both the speed and the limit already
  // contain the speed factor.
  SteerToward(&w.VelocityX, &w.VelocityY, chip->X(), chip->Y(), w.TargetX, w.TargetY,
              p.F(0) * s, pursue ? p.F(1) * s : 0.0f);
  float fx = 1.0f, fy = 1.0f;
  CamRect view;
  if (pursue && m_PlayRecord->Camera && m_PlayRecord->Camera->GetViewRect(&view)) {
    // Off the visible area the speed is traded between the axes.
    if (chip->X() < view.left || chip->X() > view.right) {
      // The two tests add up. Outside in x alone gives 0.5 and 1.5, outside in y alone gives 1.5
      // and 0.5, and outside in both gives 1 and 1, which is the plain speed again. This applies
      // during pursuit alone.
      fx = 0.5f;
      fy = 1.5f;
    }
    if (chip->Y() > view.top || chip->Y() < view.bottom) {
      fy -= 0.5f;
      fx += 0.5f;
    }
  }
  // No speed factor here: it went into SteerToward with F000, and multiplying again would count it
  // twice.
  MoveBy(chip, w.VelocityX * fx, w.VelocityY * fy);
  if (FacesTravel(chip)) {
    // About the model's own Y axis, from its placed orientation.
    const float angles[3] = {std::atan2(chip->Y() - w.TargetY, chip->X() - w.TargetX), 0.0f, 0.0f};
    MakeWorldMatrix(&chip->World, angles, &chip->StartMatrix, &chip->World);
  }
  if (pursue) {
    // Shots and the follow timer belong to pursuit; in state 2 the enemy neither fires nor changes
    // state again.
    if (Exceeds(chip->Timer, p.I(1))) {
      Fire(this, chip, p.I(0), chip);
      chip->Timer = 0.0f;
    } else {
      chip->Timer += s;
    }
    if (Exceeds(w.FollowTimer, p.I(3))) {
      chip->State = 2;
    } else {
      w.FollowTimer += s;
    }
  }
  return true;
}
bool ActSTG_Zako_08::AfterAction(Chip* chip) { return ActEnemyAfterAction(this, chip); }

// ---- Three legs counted in frames ----

namespace {
// Shared Action of classes 29 and 30. Speeds are per frame: the speed
// factor is not used.
bool ThreeLegAction(GameAct_Base* act, Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  const Params p{def};
  ZakoThreeLegWork& w = chip->WorkAs<ZakoThreeLegWork>();
  switch (chip->State) {
    case 0:
      // The motion request is left to the after-action, so the general SetUpEnemy with its I011 is
      // not used.
      SetUpBase(chip);
      w = ZakoThreeLegWork{};
      w.RampRatio = 0.3f;
      chip->State = 1;
      break;
    case 1: {
      const int n = w.LegNo >= 0 && w.LegNo < 3 ? w.LegNo : 2;
      const int32_t t = p.I(n);
      const float v = p.F(n + 3);
      // Speeds up over the first three tenths of the leg and slows down over the last. For 50
      // frames the ramps are 15 long: up to frame 15, level to frame 35, then down.
      w.RampUpEnd = TruncToI32(w.RampRatio * static_cast<float>(t));
      w.RampDownStart = SaturatingSub(t, w.RampUpEnd);
      if (w.RampUpEnd > 0) {
        w.Speed = 0.0f;
        // With speed 0.3 and 15 ramp frames the step is 0.02. The leg then covers 2.4 + 6 + 2.1 =
        // 10.5 units, which is the speed times RampDownStart.
        w.SpeedStep = v / static_cast<float>(w.RampUpEnd);
      } else {
        // Too short for ramps: the whole leg at top speed.
        w.Speed = v;
        w.SpeedStep = 0.0f;
      }
      // The sign is the usual one here, unlike in StraightMove: 0 degrees heads toward +X and 180
      // toward -X.
      CosSin(&w.DirX, &w.DirY, Rad(p.F(n)));
      chip->Counter = 1;
      chip->State = 2;
      break;
    }
    case 2: {
      const int32_t c = chip->Counter;
      const int n = w.LegNo >= 0 && w.LegNo < 3 ? w.LegNo : 2;
      // Counting starts at 1, so the ramp adds exactly RampUpEnd steps and the first frame already
      // moves. The ramp down takes off the same number, which brings the speed back to about 0 on
      // the last frame.
      if (c <= w.RampUpEnd) w.Speed += w.SpeedStep;
      if (c > w.RampDownStart) w.Speed -= w.SpeedStep;
      MoveBy(chip, w.DirX * w.Speed, w.DirY * w.Speed);
      chip->Counter = IncI32(c);
      // Tested after the move, so even a leg with a count of 0 or -1 moves for one frame.
      if (c >= p.I(n)) chip->State = 3;
      break;
    }
    case 3:
      // Neither this state nor state 1 moves the chip, so it rests for two frames between legs.
      // After the third leg, state 4 creates the explosion chara and ends the enemy.
      w.LegNo += 1;
      chip->Counter = IncI32(chip->Counter);
      chip->State = w.LegNo < 3 ? 1 : 4;
      break;
    default:
      CreateAtPosition(act, chip, p.I(15));
      chip->Alive = 0;
      break;
  }
  return true;
}

// The tail of both after-actions: as the common one.
bool ThreeLegTail(ActSTG_Base* act, Chip* chip, const Params& p) {
  // The same calls and keys as in ActEnemyAfterAction, with the parameters already at hand. A
  // change to one of the two usually belongs in the other as well.
  act->StepMotion(chip);
  act->TakeDamage(chip, p.I(15), p.I(12), p.I(13), kFlash);
  act->CullOffField(chip);
  return true;
}

void RequestLoop(Chip* chip, int32_t motion) {
  chip->MotionRequest = motion;
  chip->MotionLoops = -1;
}
}  // namespace

bool ActSTG_Zako_09::Action(Chip* chip) { return ThreeLegAction(this, chip); }

bool ActSTG_Zako_09::AfterAction(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  const Params p{def};
  ZakoThreeLegWork& w = chip->WorkAs<ZakoThreeLegWork>();
  // Reads LegNo and State as Action left them. When Action closes a leg it raises LegNo and sets
  // State to 1 together, so the State == 1 branches below run once, at the start of each leg.
  switch (w.LegNo) {
    case 0:
      if (chip->State == 1) {
        chip->MotionStep = 0;
      } else if (chip->State == 2) {
        // Level flight and speeding up share one looping motion; the pair for slowing down starts
        // together with the ramp down of the movement.
        if (chip->Counter <= w.RampDownStart) {
          RequestLoop(chip, p.I(16));
        } else {
          PlayMotionThenLoop(chip, p.I(17), p.I(18));
        }
      }
      break;
    case 1:
      if (chip->State == 1) {
        chip->MotionStep = 0;
        // The opening motion of the second leg has to finish before any shot is counted. Until
        // then the break below skips the firing cycle.
        w.IntroDone = 0;
      }
      if (!w.IntroDone) {
        if (PlayMotionOnce(chip, p.I(19))) {
          w.IntroDone = 1;
          chip->MotionStep = 0;
        }
        break;
      }
      // Counts frames without the speed factor. With I004 at 25 the counter climbs from 0 to 26
      // and the next test starts a shot, so shots begin 27 frames apart. It also runs during the
      // firing motion, and a motion longer than that is started again.
      if (w.ShotCounter > p.I(4)) {
        w.ShotCounter = 0;
        w.ShotPhase = 1;
      } else {
        w.ShotCounter = IncI32(w.ShotCounter);
      }
      switch (w.ShotPhase) {
        case 0:
          RequestLoop(chip, p.I(20));
          break;
        case 1:
          // The firing motion is set to one play from its first frame. The shot itself follows one
          // frame later, in phase 2.
          chip->MotionLoops = 1;
          chip->MotionRequest = p.I(21);
          chip->MotionFrame = 0.0f;
          w.ShotPhase = 2;
          break;
        case 2:
          // Created without a parent, unlike the shots of the classes above.
          Fire(this, chip, p.I(3), nullptr);
          w.ShotPhase = 3;
          break;
        default:
          // The loops run down in the motion step at the end of this function, so the end of the
          // firing motion is noticed here on the following frame.
          if (chip->MotionLoops <= 0) w.ShotPhase = 0;
          break;
      }
      break;
    case 2:
      if (chip->State == 1) chip->MotionStep = 0;
      PlayMotionThenLoop(chip, p.I(22), p.I(23));
      break;
    default:
      break;
  }
  return ThreeLegTail(this, chip, p);
}

bool ActSTG_Zako_10::Action(Chip* chip) { return ThreeLegAction(this, chip); }

bool ActSTG_Zako_10::AfterAction(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  const Params p{def};
  const float s = SpeedFactorOf(m_FrameTimer);
  ZakoThreeLegWork& w = chip->WorkAs<ZakoThreeLegWork>();
  // This script runs beside the legs and does not look at LegNo or State. It advances by waits and
  // finished motions, so its keys have to be matched to the leg lengths in the data. Its waits use
  // scaled time, while the legs count plain frames.
  switch (w.ScriptStep) {
    case 0:
      chip->MotionStep = 0;
      w.WaitTimer = 0.0f;
      w.ScriptStep = 1;
      break;
    case 1:  // arrival
      RequestLoop(chip, p.I(16));
      if (Exceeds(w.WaitTimer, p.I(17))) {
        // Put back to 0 at each step that hands over to one of the PlayMotion helpers, as the same
        // field serves them all in turn.
        chip->MotionStep = 0;
        w.ScriptStep = 2;
      }
      w.WaitTimer += s;
      break;
    case 2:
      if (PlayMotionOnce(chip, p.I(18))) {
        chip->MotionStep = 0;
        w.ScriptStep = 3;
      }
      break;
    case 3:
      if (PlayMotionOnce(chip, p.I(19))) {
        chip->MotionStep = 0;
        w.ScriptStep = 4;
      }
      break;
    case 4:
      // Head of the firing loop, steps 4 to 6. A count of 0 or a missing key (-1) fails at once,
      // and the script goes on to step 7 without a shot.
      if (w.ShotCount < p.I(20)) {
        w.ScriptStep = 5;
      } else {
        w.WaitTimer = 0.0f;
        w.ScriptStep = 7;
      }
      break;
    case 5: {
      plat::Matrix m = chip->World;
      // The offset is added in world axes and does not turn with the chip; rotation and scale
      // still come from the chip's matrix.
      m.m[3][0] += p.F(15);
      m.m[3][1] += p.F(16);
      CreateChip(p.I(3), nullptr, m);
      w.ShotCount = IncI32(w.ShotCount);
      chip->MotionStep = 0;
      w.WaitTimer = 0.0f;
      w.ScriptStep = 6;
      break;
    }
    case 6:
      PlayMotionThenLoop(chip, p.I(22), p.I(23));
      // With I021 at 40 and factor 1 this step takes 42 frames. Steps 4 and 5 add one each, so
      // shots are 44 frames apart. The last shot is followed by the same wait.
      if (Exceeds(w.WaitTimer, p.I(21))) w.ScriptStep = 4;
      w.WaitTimer += s;
      break;
    case 7:
      RequestLoop(chip, p.I(23));
      // A second wait on the looping motion I023, counted from the end of the firing loop, where
      // step 4 cleared the timer.
      if (Exceeds(w.WaitTimer, p.I(24))) {
        chip->MotionStep = 0;
        w.ScriptStep = 8;
      }
      w.WaitTimer += s;
      break;
    case 8:
      if (PlayMotionOnce(chip, p.I(25))) {
        chip->MotionStep = 0;
        w.ScriptStep = 9;
      }
      break;
    default:  // departure
      // The final step has no exit. The chip goes when Action ends the third leg, or earlier
      // through the shared tail below.
      PlayMotionThenLoop(chip, p.I(26), p.I(27));
      break;
  }
  return ThreeLegTail(this, chip, p);
}
