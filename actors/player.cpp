/*
 * Turns key input into the movement, shots and life cycle of the player's ships. In
 * ActSTG_Player_00, Action moves the ship and fires, while AfterAction resolves hits through
 * chip->SubState and then sets tilt and motion; it also writes CanAct, which holds Action back
 * while the ship is dying or dead. Both work on the PlayerWork in the chip's work area, set up by
 * the first Action in state 0, and on the play record for shield, lives, weapon and speed mode.
 * ActSTG_Player_01 is a simpler ship with one shot and stepped speeds. ActSTG_Player_NoDeath
 * writes a request for a time without damage into a ship and ends itself.
 */
#include "actors/player.h"

#include <algorithm>
#include <cmath>

#include "actors/commands.h"
#include "actors/funnels.h"
#include "framework/input.h"
#include "game/game_texts.h"
#include "game/play_record.h"
#include "graphics/camera.h"
#include "graphics/chara_game_def.h"
#include "sound/sound_table.h"
#include "stage/act_services.h"
#include "stage/chip.h"
#include "stage/runtime_deps.h"
#include "stage/stg_math.h"

namespace {
constexpr float kPi = 3.14159274f;
constexpr uint32_t kVkZ = 'Z', kVkX = 'X', kVkC = 'C', kVkS = 'S', kVkA = 'A';
constexpr int32_t kWeaponCount = 5;
constexpr int32_t kWeaponFunnels = 4;

const CharaGameDef* DefOf(const Chip* chip) { return chip ? CharaDef(chip->GetChara()) : nullptr; }

// A motion index kept in a float parameter, truncated toward zero; a value
// no i32 holds (or NaN) names no motion.
int32_t MotionIndexOf(float f) {
  // Written as a negated in-range test because NaN fails both comparisons and so lands here too.
  if (!(f > -2147483648.0f && f < 2147483648.0f)) return -1;
  return static_cast<int32_t>(f);
}

plat::Matrix At(float x, float y, float z) {
  plat::Matrix m;
  plat::MatrixTranslation(&m, x, y, z);
  return m;
}

// Replaces m's rotation by yaw/pitch/roll, keeping its scale and position.
void SetRotation(plat::Matrix* m, float yaw, float pitch, float roll) {
  const float a[3] = {yaw, pitch, roll};
  MakeWorldMatrix(m, a, nullptr, m);
}

void Hide(Chip* chip) { ZeroMatrix3x4(&chip->World); }

// Shows the ship at its set-up scale. The rotation block is rebuilt as a
// plain scaling: writing only the diagonal over a tilted matrix would
// change its row lengths, which the tilt that follows keeps as the scale.
void Show(Chip* chip, const PlayerWork& w) {
  for (int r = 0; r < 3; ++r) {
    // Row 3, the position, is not written, so a hidden ship comes back at the place that row
    // holds.
    for (int c = 0; c < 3; ++c) chip->World.m[r][c] = r == c ? w.StartScale[r] : 0.0f;
  }
}

// Displacement of the direction bits (1 up, 2 down, 4 left, 8 right) at
// speed v, d on each axis of a diagonal; InputH is the horizontal part.
struct Move {
  float x, y;
  int32_t h;
};
// Diagonals are sums of two bits, so 5 is up and left. Callers pass d as v / sqrt(2), which keeps
// the diagonal as long as a straight step: 0.2 becomes about 0.141 on each axis. Sums that are not
// listed, such as 3 for up and down together, give no movement.
Move DirectionMove(uint32_t bits, float v, float d) {
  switch (bits) {
    case 1: return {0, v, 0};
    case 2: return {0, -v, 0};
    case 4: return {-v, 0, -1};
    case 8: return {v, 0, 1};
    case 5: return {-d, d, -1};
    case 6: return {-d, -d, -1};
    case 9: return {d, d, 1};
    case 10: return {d, -d, 1};
    default: return {0, 0, 0};
  }
}

// Moves the chip inside the range (left, right, top, bottom), given as
// offsets from the screen centre and kept there while the camera scrolls.
void MoveInRange(Chip* chip, const PlayRecord* rec, const CharaGameDef* def, const Move& mv) {
  // The parameters run left, right, top, bottom, while the rectangle wants top second, hence the
  // order 0, 2, 1, 3. These plain offsets stand when there is no camera.
  CamRect r{def->ParamFOr(0), def->ParamFOr(2), def->ParamFOr(1), def->ParamFOr(3)};
  if (rec->Camera) {
    rec->Camera->OffsetRect(def->ParamFOr(0), def->ParamFOr(1), def->ParamFOr(2),
                            def->ParamFOr(3), &r);
  }
  plat::Matrix t;
  plat::MatrixTranslation(&t, mv.x, mv.y, 0.0f);
  // The translation is the right-hand factor, so the step is taken along the world axes and not
  // along those of the tilted ship.
  plat::MatrixMultiply(&chip->World, &chip->World, &t);
  float& x = chip->World.m[3][0];
  float& y = chip->World.m[3][1];
  x = std::max(x, r.left);
  x = std::min(x, r.right);
  // Y grows upward, so top is the upper limit and bottom the lower one.
  y = std::min(y, r.top);
  y = std::max(y, r.bottom);
}

// No hitter counts as power 0, so AfterAction can take the larger of two hits when just one is
// there.
int32_t PowerOf(const Chip* hitter) { return hitter ? CharaGameInt(hitter->GetChara(), 3) : 0; }
}  // namespace

// Other classes lay out the work area differently, Player01Work for one, so the class index is
// checked before the area is read as PlayerWork. Null covers a null chip, a missing definition and
// another class.
PlayerWork* PlayerWorkOf(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def || def->ClassIndex != kPlayer00ClassIndex) return nullptr;
  return &chip->WorkAs<PlayerWork>();
}

// Returns the first match in draw-list order when several chips share a chara, and null when none
// does. The act's play record must be set.
Chip* FindChipByChara(const GameAct_Base* act, int32_t c) {
  for (Chip* chip : act->m_PlayRecord->DrawChipList) {
    if (chip && chip->CharaIndex == c) return chip;
  }
  return nullptr;
}

ActSTG_Player_00::ActSTG_Player_00() { BuildDesc(); }

// Action and its helpers read these by the number in the key. The motion ids F011 to F014 are
// float parameters among integer ones, so they go through MotionIndexOf.
void ActSTG_Player_00::MakeParamList() {
  SetParamList("自機_00",
               {
                   {"A031", "----- 移動量 -----", ""},
                   {"F004", "移動量(Normal)", "0.2"},
                   {"F005", "移動量(High)", "0.4"},
                   {"A031", "", ""},
                   {"A031", "----- 傾き -----", ""},
                   {"F009", "上下傾角上限", "30.0"},
                   {"F010", "上下傾速度", "5.0"},
                   {"A031", "", ""},
                   {"X000", "----- ダメージ -----", ""},
                   {"I044", "ｷｬﾗID(ダメージ時)", "-1"},
                   {"X000", "", ""},
                   {"A031", "----- 死亡 -----", ""},
                   {"F007", "無敵時間f", "100"},
                   {"F008", "死亡時間f", "100"},
                   {"I018", "ｷｬﾗID(死亡時)", "-1"},
                   {"A031", "", ""},
                   {"A031", "---- 移動範囲 ----", ""},
                   {"F000", "移動範囲(左)", "-5"},
                   {"F001", "移動範囲(右)", "5"},
                   {"F002", "移動範囲(上)", "5"},
                   {"F003", "移動範囲(下)", "-5"},
                   {"A031", "", ""},
                   {"A031", "----- ｼｮｯﾄ位置 -----", ""},
                   {"F015", "ｼｮｯﾄ補正_X", "0.5"},
                   {"F016", "ｼｮｯﾄ補正_Y", "0"},
                   {"A031", "", ""},
                   {"A031", "----- ｼｮｯﾄ -----", ""},
                   {"I002", "ｷｬﾗID(ｼｮｯﾄ_通常)", "-1"},
                   {"I003", "発射間隔f(ｼｮｯﾄ_通常)", "5"},
                   {"I000", "ｷｬﾗID(ｼｮｯﾄ_ｴﾌｪｸﾄ)", "-1"},
                   {"A031", "", ""},
                   {"A031", "----- ﾐｻｲﾙ -----", ""},
                   {"I006", "ｷｬﾗID(ﾐｻｲﾙ_5Way)", "-1"},
                   {"I007", "発射間隔f(ﾐｻｲﾙ_5Way)", "5"},
                   {"I008", "ｷｬﾗID(ﾐｻｲﾙ_ﾜｲﾝﾀﾞｰ)", "-1"},
                   {"I009", "発射間隔f(ﾐｻｲﾙ_ﾜｲﾝﾀﾞｰ)", "5"},
                   {"I010", "ｷｬﾗID(ﾐｻｲﾙ_ﾚｰｻﾞｰ)", "-1"},
                   {"I011", "発射間隔f(ﾐｻｲﾙ_ﾚｰｻﾞｰ)", "5"},
                   {"I012", "ｷｬﾗID(ﾐｻｲﾙ_追尾ﾐｻｲﾙ)", "-1"},
                   {"I013", "発射間隔f(ｼｮｯﾄ_追尾ﾐｻｲﾙ)", "5"},
                   {"A031", "", ""},
                   {"A031", "----- ﾌｧﾝﾈﾙ -----", ""},
                   {"I016", "ｷｬﾗID(ﾌｧﾝﾈﾙ_0)", "-1"},
                   {"I017", "ファンネル数", "5"},
                   {"F006", "待機時回転速度", "5.0"},
                   {"A031", "", ""},
                   {"A031", "----- ﾓｰｼｮﾝ -----", ""},
                   {"I020", "ﾓｰｼｮﾝID(通常_L)", "-1"},
                   {"I021", "ﾓｰｼｮﾝID(前進①_L)", "-1"},
                   {"I022", "ﾓｰｼｮﾝID(前進②_L)", "-1"},
                   {"F011", "ﾓｰｼｮﾝID(前進③_L)", "-1"},
                   {"I023", "ﾓｰｼｮﾝID(後進①_L)", "-1"},
                   {"I024", "ﾓｰｼｮﾝID(後進②_L)", "-1"},
                   {"F012", "ﾓｰｼｮﾝID(後進③_L)", "-1"},
                   {"I030", "ﾓｰｼｮﾝID(振向_L)", "-1"},
                   {"A031", "", ""},
                   {"I025", "ﾓｰｼｮﾝID(通常_R)", "-1"},
                   {"I026", "ﾓｰｼｮﾝID(前進①_R)", "-1"},
                   {"I027", "ﾓｰｼｮﾝID(前進②_R)", "-1"},
                   {"F013", "ﾓｰｼｮﾝID(前進③_R)", "-1"},
                   {"I028", "ﾓｰｼｮﾝID(後進①_R)", "-1"},
                   {"I029", "ﾓｰｼｮﾝID(後進②_R)", "-1"},
                   {"F014", "ﾓｰｼｮﾝID(後進③_R)", "-1"},
                   {"I031", "ﾓｰｼｮﾝID(振向_R)", "-1"},
                   {"A031", "", ""},
                   {"A031", "----- ｻｳﾝﾄﾞ -----", ""},
                   {"I032", "ｻｳﾝﾄﾞID(通常ｼｮｯﾄ)", "-1"},
                   {"I033", "ｻｳﾝﾄﾞID(ﾐｻｲﾙ_1)", "-1"},
                   {"I034", "ｻｳﾝﾄﾞID(ﾐｻｲﾙ_2)", "-1"},
                   {"I035", "ｻｳﾝﾄﾞID(ﾐｻｲﾙ_3)", "-1"},
                   {"I036", "ｻｳﾝﾄﾞID(ﾐｻｲﾙ_4)", "-1"},
                   {"I037", "ｻｳﾝﾄﾞID(ﾐｻｲﾙ_5)", "-1"},
                   {"I038", "ｻｳﾝﾄﾞID(自機ﾀﾞﾒｰｼﾞ)", "-1"},
                   {"I039", "ｻｳﾝﾄﾞID(自機死亡)", "-1"},
                   {"I040", "ｻｳﾝﾄﾞID(自機1UP)", "-1"},
                   {"I041", "ｻｳﾝﾄﾞID(ｼｮｯｯﾄ変更)", "-1"},
                   {"I042", "ｻｳﾝﾄﾞID(SPEED変更)", "-1"},
                   {"I043", "ｻｳﾝﾄﾞID(自機方向変更)", "-1"},
                   {"A031", "", ""},
               },
               "移動範囲 画面中心X0Y0 左-右+上+下-\n①ショット\n②武器切替\n③左右切替\n④スピード切替");
}

// The first call, in state 0, sets up and returns without moving. Later calls move first, then
// fire, then handle the keys that change weapon, speed and facing, so those changes affect firing
// from the next call on.
bool ActSTG_Player_00::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  PlayerWork& w = chip->WorkAs<PlayerWork>();
  PlayRecord* rec = m_PlayRecord;
  if (chip->State == 0) {
    w.CanAct = 1;
    w.Hidden = 1;
    w.Facing = 1;
    w.ShotFired = w.FunnelFire = w.FunnelSoundDue = 0;
    w.FunnelCount = def->ParamIOr(17);
    w.MotionSide = 1;
    w.InputH = w.PrevInputH = w.LastInputH = 0;
    w.Direction = 0;
    w.NoDeathFrames = 0;
    w.Speed = def->ParamFOr(rec->SpeedMode == 0 ? 4 : 5);
    w.SqrtTwo = std::sqrt(2.0f);
    chip->MotionStep = 0;
    w.IdleAngle = 0;
    w.Tilt = 0;
    // The diagonal equals the scale only while the matrix has no rotation, so it is read here,
    // before the first tilt. Show relies on it later.
    for (int i = 0; i < 3; ++i) w.StartScale[i] = chip->World.m[i][i];
    chip->MotionRequest = -1;
    chip->MotionCurrent = -1;
    // Also fills the shield and makes the funnels, as on each revival.
    Restart(chip);
    chip->State = 1;
    return true;
  }
  if (!w.CanAct || chip->State != 1) return true;
  const float s = SpeedFactorOf(m_FrameTimer);

  // Movement.
  const float v = w.Speed * s;
  const uint32_t bits = m_Input->GetDirection();
  w.Direction = bits;
  const Move mv = DirectionMove(bits, v, v / w.SqrtTwo);
  w.InputH = mv.h;
  // Keeps the last direction after the keys are let go, so TiltAndMotion can pick the motion that
  // leads back to rest. Pure up or down stores 0.
  if (bits != 0) w.LastInputH = w.InputH;
  MoveInRange(chip, rec, def, mv);

  // Shot origins: ahead of the ship along its facing, F016 below it.
  const float x = chip->X(), y = chip->Y(), z = chip->Z();
  const float sx = w.Facing ? x + def->ParamFOr(15) : x - def->ParamFOr(15);
  const float sy = y - def->ParamFOr(16);
  plat::Matrix shotM = At(sx, sy, z), winderM = At(sx, y, z), effectM = At(x, sy, z);
  // Facing is nonzero to the right, where F015 is added to x. The unrotated matrices serve the
  // left; for the right, the shots get half a turn of roll and the effect half a turn of yaw.
  if (w.Facing) {
    SetRotation(&shotM, 0, 0, kPi);
    SetRotation(&winderM, 0, 0, kPi);
    SetRotation(&effectM, kPi, 0, 0);
  }

  // Z: the normal shot.
  if (CheckFireKey(kVkZ, def->ParamIOr(3))) {
    // Up just for the frame in which a shot leaves. The X weapons below read it, so Z has to be
    // handled first.
    w.ShotFired = 1;
    CreateChip(def->ParamIOr(2, -1), nullptr, shotM);
    PlaySound(def->ParamIOr(32, -1));
  } else {
    w.ShotFired = 0;
  }

  // X: the current weapon. Intervals are one frame longer than the data.
  const int32_t muzzle = def->ParamIOr(0, -1);
  // The arguments except the matrix and the flag are parameter numbers, not values: weapon 0 takes
  // its interval from I007, its chara from I006 and its sound from I033.
  auto fire = [&](int32_t intervalKey, int32_t chara, const plat::Matrix& m, int32_t sound,
                  bool muzzleAlways) {
    // The sum saturates, so an interval of INT32_MAX does not wrap to a negative one that would
    // fire on each call.
    if (!CheckFireKey(kVkX, SaturatingAdd(def->ParamIOr(size_t(intervalKey)), 1))) return;
    CreateChip(def->ParamIOr(size_t(chara), -1), nullptr, m);
    PlaySound(def->ParamIOr(size_t(sound), -1));
    // Weapons 1 to 3 leave the effect out when a normal shot left in the same frame.
    if (muzzleAlways || !w.ShotFired) CreateChip(muzzle, nullptr, effectM);
  };
  switch (rec->Weapon) {
    case 0: fire(7, 6, shotM, 33, true); break;
    case 1: fire(9, 8, winderM, 34, false); break;
    case 2: fire(11, 10, shotM, 35, false); break;
    case 3: fire(13, 12, shotM, 36, false); break;
    case kWeaponFunnels:
      // Creates no shot here; it raises FunnelFire for one frame, at the interval I013 that weapon
      // 3 uses too. FunnelSoundDue is cleared as the sound plays, so holding the key does not
      // repeat it until the flag is raised again.
      if (CheckFireKey(kVkX, SaturatingAdd(def->ParamIOr(13), 1))) {
        w.FunnelFire = 1;
        if (w.FunnelSoundDue) {
          PlaySound(def->ParamIOr(37, -1));
          w.FunnelSoundDue = 0;
        }
      } else {
        w.FunnelFire = 0;
      }
      break;
    default: break;
  }

  // C: next weapon, from the next frame on.
  if (m_Input->IsKeyTrigger(kVkC)) {
    // Weapon 4 wraps to 0, and a negative value is brought back to 0 as well.
    rec->Weapon = rec->Weapon + 1 >= kWeaponCount || rec->Weapon < 0 ? 0 : rec->Weapon + 1;
    PlaySound(def->ParamIOr(41, -1));
  }
  // S: the other speed.
  if (m_Input->IsKeyTrigger(kVkS)) {
    rec->SpeedMode = rec->SpeedMode + 1 >= 2 || rec->SpeedMode < 0 ? 0 : rec->SpeedMode + 1;
    // Movement uses this copy of the speed, so it has to follow each change of the mode.
    w.Speed = def->ParamFOr(rec->SpeedMode == 0 ? 4 : 5);
    PlaySound(def->ParamIOr(42, -1));
  }
  // A: turn round; the turn motion follows.
  if (m_Input->IsKeyTrigger(kVkA)) {
    w.Facing = w.Facing ? 0 : 1;
    // Side 0 means turning: TiltAndMotion plays the turn motion and sets the new side when that is
    // done. Clearing LastInputH lets a ship at rest go straight to its normal motion afterwards.
    w.MotionSide = 0;
    w.LastInputH = 0;
    chip->MotionStep = 0;
    PlaySound(def->ParamIOr(43, -1));
  }
  // The funnel ring turns by a fixed step per frame.
  if (rec->Weapon == kWeaponFunnels) {
    w.IdleAngle -= def->ParamFOr(6);
    if (w.IdleAngle >= 360.0f) w.IdleAngle = 0;
  }
  return true;
}

// A hit leads from normal to blink, or to dying and dead when the shield runs out; a revival
// enters blink too, and a request leads to the no-death time. Hits are looked for in the normal
// state alone, so the ship takes no damage in the others.
bool ActSTG_Player_00::AfterAction(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  PlayerWork& w = chip->WorkAs<PlayerWork>();
  PlayRecord* rec = m_PlayRecord;
  const float s = SpeedFactorOf(m_FrameTimer);

  switch (chip->SubState) {
    case kLifeStart:
      chip->SubState = kLifeNormal;
      break;
    case kLifeNormal: {
      if (rec->DebugWord == kDebugWordOn) break;
      Chip* a = FindHitChipByAttr(chip, 3);
      Chip* b = FindHitChipByAttr(chip, 4);
      if (!a && !b) break;
      // Two hits in one frame do not add up: powers 2 and 3 take 3 off the shield.
      const int32_t damage = std::max(PowerOf(a), PowerOf(b));
      PlaySound(def->ParamIOr(38, -1));
      rec->Shield = SaturatingSub(rec->Shield, damage);
      if (rec->Shield <= 0) {
        // The sound and the death chara follow on the next call, but CanAct is already cleared at
        // the end of this one.
        chip->SubState = kLifeDying;
        break;
      }
      CreateChip(def->ParamIOr(44, -1), chip, chip->World);
      chip->SubState = kLifeBlink;
      chip->Timer = 0;
      break;
    }
    case kLifeBlink:
      if (chip->Timer > def->ParamFOr(7)) {
        // Blinking can stop on a hidden frame, so the ship is shown before it returns to normal.
        Show(chip, w);
        chip->SubState = kLifeNormal;
      } else if (w.Hidden) {
        Show(chip, w);
        w.Hidden = 0;
      } else {
        Hide(chip);
        w.Hidden = 1;
      }
      chip->Timer += s;
      break;
    case kLifeDying:
      PlaySound(def->ParamIOr(39, -1));
      // A fresh translation matrix gives the death chara the ship's place without its tilt or
      // scale, and it has no owner.
      CreateChip(def->ParamIOr(18, -1), nullptr, At(chip->X(), chip->Y(), chip->Z()));
      Hide(chip);
      chip->SubState = kLifeDead;
      chip->Timer = 0;
      break;
    case kLifeDead:
      if (chip->Timer > def->ParamFOr(8)) {
        rec->Shield = CharaGameInt(chip->GetChara(), 2);
        Restart(chip);
        chip->Timer = 0;
        chip->SubState = kLifeBlink;
        Show(chip, w);
        // Lives counts spare ships: starting from 2, two deaths leave 0 and the third goes below
        // zero, which sets GameOver and puts the count back to 0.
        rec->Lives = SaturatingSub(rec->Lives, 1);
        if (rec->Lives < 0) {
          rec->Lives = 0;
          rec->GameOver = 1;
        }
      } else {
        chip->Timer += s;
      }
      break;
    case kLifeNoDeathRequest:
      // ActSTG_Player_NoDeath sets this state from outside, possibly in the middle of a blink, so
      // the old timer is dropped and the ship is shown again.
      chip->Timer = 0;
      chip->SubState = kLifeNoDeath;
      Show(chip, w);
      break;
    case kLifeNoDeath:
      if (chip->Timer > static_cast<float>(w.NoDeathFrames)) {
        chip->Timer = 0;
        chip->SubState = kLifeNormal;
      } else {
        chip->Timer += s;
      }
      break;
    default: break;
  }
  // Worked out after the switch, so the next Action already sees a death or revival from this
  // call.
  w.CanAct = chip->SubState != kLifeDying && chip->SubState != kLifeDead;

  // Must come after the switch: Show rebuilds the matrix without rotation, and the tilt is put
  // back here in the same call.
  TiltAndMotion(chip, def, w);
  StepMotion(chip);
  return true;
}

void ActSTG_Player_00::TiltAndMotion(Chip* chip, const CharaGameDef* def, PlayerWork& w) {
  // Tilt about X while moving up or down, per frame.
  const float limit = def->ParamFOr(9), step = def->ParamFOr(10);
  // Up tilts toward -limit and down toward +limit: with 30 and 5 the full tilt takes six frames.
  // The limit is tested before the step, so a step of 7 goes from -28 to -35.
  switch (w.Direction) {
    case 1: case 5: case 9:
      if (w.Tilt > -limit) w.Tilt -= step;
      break;
    case 2: case 6: case 10:
      if (w.Tilt < limit) w.Tilt += step;
      break;
    default:
      if (w.Tilt > 0) w.Tilt -= step;
      if (w.Tilt < 0) w.Tilt += step;
      // Ends the return to level; without it a tilt that is no multiple of the step would swing
      // round zero. From 3 with step 5, the lines above give -2 and then 3 again, and this one
      // sets 0.
      if (-step < w.Tilt && w.Tilt < step) w.Tilt = 0;
      break;
  }
  // The pitch is set outright from Tilt, in degrees, so no rotation piles up over the frames; 30
  // degrees becomes about 0.524 radians.
  SetRotation(&chip->World, 0,
              static_cast<float>(double(w.Tilt) * double(kPi) / 180.0), 0);

  // Motion from the horizontal input and the facing.
  if (w.InputH != w.PrevInputH) {
    w.PrevInputH = w.InputH;
    chip->MotionStep = 0;
  }
  auto I = [def](size_t n) { return def->ParamIOr(n, -1); };
  auto F = [def](size_t n) { return MotionIndexOf(def->ParamFOr(n, -1.0f)); };
  // Per set: normal, forward 1/2/3, backward 1/2/3, the turn into it.
  struct Set {
    int32_t normal, fwd1, fwd2, fwd3, back1, back2, back3;
    int32_t ahead;  // InputH that moves toward the facing
  };
  // The same input means opposite things in the two sets: moving left is forward for the left set
  // and backward for the right one.
  const Set left{I(20), I(21), I(22), F(11), I(23), I(24), F(12), -1};
  const Set right{I(25), I(26), I(27), F(13), I(28), I(29), F(14), 1};
  if (w.MotionSide == 0) {
    const bool toRight = w.Facing != 0;
    // Until PlayMotionOnce returns true the side stays 0, and the return below keeps the forward
    // and backward motions from replacing the turn.
    if (PlayMotionOnce(chip, toRight ? I(31) : I(30))) {
      w.MotionSide = toRight ? 1 : -1;
      chip->MotionStep = 0;
    }
    return;
  }
  if (w.MotionSide != 1 && w.MotionSide != -1) return;
  const Set& set = w.MotionSide == 1 ? right : left;
  if (w.InputH == set.ahead) {
    PlayMotionThenLoop(chip, set.fwd1, set.fwd2);
  } else if (w.InputH == -set.ahead) {
    PlayMotionThenLoop(chip, set.back1, set.back2);
  } else if (w.InputH == 0) {
    // At rest, the last direction picks the way back: fwd3 after moving ahead, back3 after moving
    // backward, each leading into the normal loop. With no last direction the normal motion loops
    // at once.
    if (w.LastInputH == set.ahead) {
      PlayMotionThenLoop(chip, set.fwd3, set.normal);
    } else if (w.LastInputH == -set.ahead) {
      PlayMotionThenLoop(chip, set.back3, set.normal);
    } else if (w.LastInputH == 0) {
      chip->MotionRequest = set.normal;
      chip->MotionLoops = -1;
    }
  }
}

// Shared by the set-up and each revival. It makes funnels, fills the shield and turns the ship to
// the right with no input or tilt. Position, weapon, speed, lives and the fire-key timers stay as
// they are.
bool ActSTG_Player_00::Restart(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  PlayerWork& w = chip->WorkAs<PlayerWork>();
  CreateFunnels(chip, def->ParamIOr(16, -1), def->ParamIOr(17));
  m_PlayRecord->Shield = CharaGameInt(chip->GetChara(), 2);
  w.Tilt = 0;
  w.InputH = w.PrevInputH = w.LastInputH = 0;
  w.Direction = 0;
  chip->MotionStep = 0;
  w.Facing = 1;
  w.MotionSide = 1;
  chip->MotionRequest = -1;
  chip->MotionCurrent = -1;
  return true;
}

// A new press fires at once and clears the timer; while the key is held, the timer must then pass
// n. At a speed factor of 1, n = 5 fires on every sixth call. The timer belongs to the key and not
// the weapon, so changing weapons with X held does not restart the wait.
bool ActSTG_Player_00::CheckFireKey(uint32_t vk, int32_t n) {
  if (vk >= FireKeyTimers.size()) return false;
  const bool wasDown = vk < 256 && m_Input->m_KeyFlags[vk] != 0;
  if (!wasDown && m_Input->IsKeyDown(vk)) {
    FireKeyTimers[vk] = 0;
    return true;
  }
  if (m_Input->IsKeyDown(vk)) {
    FireKeyTimers[vk] += SpeedFactorOf(m_FrameTimer);
    if (FireKeyTimers[vk] > static_cast<float>(n)) {
      FireKeyTimers[vk] = 0;
      return true;
    }
  }
  return false;
}

// Makes the funnels at the ship's position with the ship as their owner. The chara c must be a
// funnel, because each new chip's work area is written as FunnelWork.
void ActSTG_Player_00::CreateFunnels(Chip* owner, int32_t c, int32_t n) {
  if (!owner) return;
  plat::Matrix m = At(owner->X(), owner->Y(), owner->Z());
  ZeroMatrix3x4(&m);  // invisible until it takes its ring place
  n = CreationCount(owner, c, n);
  for (int32_t i = 0; i < n; ++i) {
    Chip* f = CreateChip(c, owner, m);
    // Nothing made now means nothing made on the later turns either.
    if (!f) break;
    // Numbers the funnels from 0, giving each its own place on the ring; it can be written just
    // after the chip exists.
    f->WorkAs<FunnelWork>().FunnelIndex = i;
  }
}

void ActSTG_Player_00::PlaySound(int32_t index) {
  // Without a sound table the game runs on silently.
  if (m_SoundTable) m_SoundTable->Play(index);
}

ActSTG_Player_01::ActSTG_Player_01() { BuildDesc(); }

// F000 to F003 carry the same meaning as in ActSTG_Player_00, because both ships pass their
// definition to MoveInRange.
void ActSTG_Player_01::MakeParamList() {
  SetParamList("自機_01",
               {
                   {"F004", "移動量(開始)", "0.2"},
                   {"F005", "移動量(間隔)", "0.1"},
                   {"I001", "移動量(段階)", "5"},
                   {"I031", "----------", ""},
                   {"I000", "移動範囲表示", "1"},
                   {"F000", "移動範囲(左)", "-5"},
                   {"F001", "移動範囲(右)", "5"},
                   {"F002", "移動範囲(上)", "5"},
                   {"F003", "移動範囲(下)", "-5"},
                   {"I031", "----------", ""},
                   {"I002", "ｷｬﾗID(ｼｮｯﾄ_通常)", "-1"},
                   {"I003", "発射間隔f(ｼｮｯﾄ_通常)", "5"},
                   {"I031", "----------", ""},
               },
               "移動範囲表示 0:非表示 1:表示\n移動範囲 画面中心X0Y0 左-右+上+下-\n");
}

// The whole behaviour of this ship is here: AfterAction does nothing, so it has no hits, tilt or
// motion.
bool ActSTG_Player_01::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  Player01Work& w = chip->WorkAs<Player01Work>();
  if (chip->State == 0) {
    w.SpeedStep = 0;
    // Speed is start plus step times increment: 0.2 and 0.1 with five steps give 0.2 up to 0.6.
    w.Speed = def->ParamFOr(4) + def->ParamFOr(5) * static_cast<float>(w.SpeedStep);
    w.SqrtTwo = std::sqrt(2.0f);
    w.ShotCounter = 0;
    chip->State = 1;
    return true;
  }
  if (chip->State != 1) return true;
  // A fixed step per frame, whatever the frame rate.
  const float v = w.Speed;
  MoveInRange(chip, m_PlayRecord, def, DirectionMove(m_Input->GetDirection(), v, v / w.SqrtTwo));
  if (m_Input->IsKeyDown(kVkZ)) {
    // A shot leaves when the counter is 0: with I003 at 5 it runs 1 to 5 and wraps on the sixth
    // frame, so a held key fires every six frames. Letting go clears it, and the next press fires
    // at once.
    if (w.ShotCounter == 0) CreateChip(def->ParamIOr(2, -1), nullptr, chip->World);
    ++w.ShotCounter;
    if (w.ShotCounter > def->ParamIOr(3)) w.ShotCounter = 0;
  } else {
    w.ShotCounter = 0;
  }
  if (m_Input->IsKeyTrigger(kVkC)) {
    ++w.SpeedStep;
    // After the last step the speed returns to the start value; a step count of 0 or 1 keeps it
    // there.
    if (w.SpeedStep >= def->ParamIOr(1)) w.SpeedStep = 0;
    w.Speed = def->ParamFOr(4) + def->ParamFOr(5) * static_cast<float>(w.SpeedStep);
  }
  return true;
}
bool ActSTG_Player_01::AfterAction(Chip* chip) { return ActDoNothing(chip); }

ActSTG_Player_NoDeath::ActSTG_Player_NoDeath() { BuildDesc(); }

void ActSTG_Player_NoDeath::MakeParamList() {
  SetParamList("自機無敵フラグ",
               {
                   {"I000", "ｷｬﾗID(自機)", "-1"},
                   {"I001", "無敵時間(f)", "60"},
               },
               "なし");
}

// Works once: the chip ends itself on its first call, whether or not a ship was found.
bool ActSTG_Player_NoDeath::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  // Only a player ship keeps these fields; a chip of another class is left
  // alone.
  Chip* p = FindChipByChara(this, def->ParamIOr(0, -1));
  if (PlayerWork* w = PlayerWorkOf(p)) {
    // Both writes are needed: the ship's AfterAction turns the request into the no-death state and
    // stays there until its timer passes this number. The request replaces whatever life state the
    // ship was in.
    w->NoDeathFrames = def->ParamIOr(1);
    p->SubState = kLifeNoDeathRequest;
  }
  chip->Alive = 0;
  return true;
}
bool ActSTG_Player_NoDeath::AfterAction(Chip* chip) { return ActDoNothing(chip); }
