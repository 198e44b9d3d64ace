/*
 * Drives the shots, each a chip whose first Action call sets up its direction, motion and speed
 * and whose later calls move it. Two of the classes are emitters instead: they create a fan of
 * other chips in a single call and then die. Position and direction live in the chip's world
 * matrix, while speeds, velocities and target references live in its work area. The front of a
 * shot is its own -X axis, so a roll of 0 flies left, and the aiming, fan and homing code all
 * share that convention. The after-actions step the motion where there is one and cull the chip
 * off the field.
 */
#include "actors/shots.h"

#include <cmath>
#include <cstdint>

#include "actors/player.h"
#include "game/play_record.h"
#include "graphics/chara_game_def.h"
#include "stage/chip.h"
#include "stage/runtime_deps.h"
#include "stage/stg_math.h"

namespace {
constexpr float kDegToRad = 3.1415927f / 180.0f;
constexpr int32_t kPlayerShot = 2;
// Index into GameFlag. The parabola and homing shots read it, as they move by a velocity and their
// model does not turn by itself.
constexpr int32_t kFaceTravelFlag = 10;

const CharaGameDef* DefOf(const Chip* chip) { return chip ? CharaDef(chip->GetChara()) : nullptr; }

// Scales the distance of each move. The timers, the acceleration and the gravity are not scaled by
// it and count Action calls.
float SpeedOf(const GameAct_Base* act) { return SpeedFactorOf(act->m_FrameTimer); }

// Motion I011 plays endlessly, stepped by the after-action.
void MotionSetUp(Chip* chip, const CharaGameDef* def) {
  chip->MotionCurrent = -1;
  chip->MotionStep = 0;
  chip->MotionRequest = def->ParamIOr(11, -1);
  chip->MotionLoops = -1;
}

// The rotation becomes a roll of a radians; scale and position stay.
void SetDirection(Chip* chip, float a) {
  // With a = 0 the chip's front points to -X and with a quarter turn to -Y, matching the (-cos a,
  // -sin a) velocities of the homing shots.
  const float angles[3] = {0.0f, 0.0f, a};
  MakeWorldMatrix(&chip->World, angles, nullptr, &chip->World);
}

// Along the chip's own -X axis.
void FlyStraight(Chip* chip, float distance) {
  plat::Matrix t;
  plat::MatrixTranslation(&t, -distance, 0.0f, 0.0f);
  // The translation stands on the left, so it acts in the chip's own axes; swapped, it would move
  // along the world's X axis. The chip's scale therefore counts too: at scale 2 a distance of 0.2
  // moves the shot by 0.4.
  plat::MatrixMultiply(&chip->World, &t, &chip->World);
}

// Enemy shots fly at the difficulty's shot-speed factor, player shots as set.
float DifficultySpeed(const GameAct_Base* act, const CharaGameDef* def) {
  // With F000 at 0.2 and a factor of 1.2 an enemy shot gets 0.24, while a player shot keeps 0.2
  // and never touches the play record. Callers take the value once at set-up, so a shot in flight
  // keeps its speed if the factor changes.
  const float v = def->ParamFOr(0);
  if (def->GameInt[0] == kPlayerShot) return v;
  return v * act->m_PlayRecord->ShotSpeedFactor();
}

// Turns the model toward this frame's move from (ox, oy), for charas that ask.
void FaceTravel(Chip* chip, const CharaGameDef* def, float ox, float oy) {
  // Call it after the move. The old position minus the new one gives the angle of the -X front: a
  // step from x = 5 to x = 4 is atan2(0, 1) = 0, which is facing left.
  if (!def->GameFlag[kFaceTravelFlag]) return;
  SetDirection(chip, std::atan2(oy - chip->Y(), ox - chip->X()));
}

// Works in world units, so neither the chip's scale nor a turn made by FaceTravel changes the
// path, unlike FlyStraight.
void MoveBy(Chip* chip, float dx, float dy) {
  chip->World.m[3][0] += dx;
  chip->World.m[3][1] += dy;
}

// One draw of the generator, reduced to 0 .. count-1, count being a width
// from data truncated toward zero. A width below 1 (or not a number) is an
// empty range and gives 0; the draw is taken all the same, so the sequence
// of draws does not depend on the data.
int64_t DrawBelow(float width, int64_t scale) {
  // The shift leaves 31 bits, so the draw lies in 0 .. 2147483647 and the signed remainder below
  // cannot be negative.
  const uint32_t r = Rand_U32() >> 1;
  if (!(width >= 1.0f)) return 0;
  // The cap keeps the conversion to an integer defined for huge or infinite widths, and its
  // product with a scale of 1000 still fits 64 bits. Truncation comes before scaling: a width of
  // 4.7 at scale 1000 gives 4000 possible values, not 4700.
  const float capped = width < 2147483647.0f ? std::trunc(width) : 2147483647.0f;
  return int64_t(r) % (int64_t(capped) * scale);
}

// The direction from the chip to the nearest on-screen chip of attribute
// attr, or false when there is none.
bool AimAt(const GameAct_Base* act, const Chip* chip, int32_t attr, float* angle) {
  const Chip* target = act->FindNearestChip(attr, chip);
  // The angle is left untouched here, so a caller must either preset it or use it only when the
  // result is true.
  if (!target) return false;
  *angle = std::atan2(chip->Y() - target->Y(), chip->X() - target->X());
  return true;
}

// Spacing of a fan of n shots over width degrees, in radians; a single shot
// needs none.
float FanStep(float width, int32_t n) { return n > 1 ? width / float(n - 1) * kDegToRad : 0.0f; }

// A fan turning the emitter to each angle in turn and firing a copy of it.
void FireFanTurning(GameAct_Base* act, Chip* chip, int32_t chara, int32_t n, float a,
                    float step) {
  for (int32_t i = 0; i < n; ++i) {
    // SetDirection replaces the roll rather than adding to it, so a is an absolute angle on each
    // turn. The new chip receives this matrix, and a shot that inherits its direction, such as
    // ActSTG_Shot_00 with F001 above 360, flies off along it.
    SetDirection(chip, a);
    // Nothing made now means nothing made on the later turns either.
    if (!act->CreateChip(chara, nullptr, chip->World)) break;
    a += step;
  }
}

// The player ship's facing; a reference of another class counts as facing
// right, since only the ship keeps a facing.
bool FacesRight(Chip* ref) {
  const PlayerWork* w = PlayerWorkOf(ref);
  return !w || w->Facing != 0;
}
}  // namespace

// After-action of the shots that set up a motion in their first Action call.
bool ShotStepAndCull(ActSTG_Base* act, Chip* chip) {
  act->StepMotion(chip);
  act->CullOffField(chip);
  return true;
}

// After-action of the fan emitters, which never set up a motion and so have none to step.
bool ShotCull(ActSTG_Base* act, Chip* chip) {
  act->CullOffField(chip);
  return true;
}

ActSTG_Shot_00::ActSTG_Shot_00() { BuildDesc(); }

void ActSTG_Shot_00::MakeParamList() {
  // The number in a key is the index Action reads: F001 is ParamFOr(1) and I011 is ParamIOr(11).
  // Renumbering a row needs the same change in the code.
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

bool ActSTG_Shot_00::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  auto& w = chip->WorkAs<StraightShotWork>();
  if (chip->State == 0) {
    MotionSetUp(chip, def);
    // Above 360 the chip keeps the orientation it was created with.
    const float angle = def->ParamFOr(1);
    // The 999 in the table thus inherits the direction, while exactly 360 still sets an absolute
    // one, the same as 0.
    if (!(angle > 360.0f)) SetDirection(chip, angle * kDegToRad);
    w.Speed = DifficultySpeed(this, def);
    chip->State = 1;
    // The set-up call ends without a move, so the shot spends its first frame where it was
    // created.
    return true;
  }
  FlyStraight(chip, w.Speed * SpeedOf(this));
  return true;
}
bool ActSTG_Shot_00::AfterAction(Chip* chip) { return ShotStepAndCull(this, chip); }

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

bool ActSTG_Shot_01::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  auto& w = chip->WorkAs<StraightShotWork>();
  if (chip->State == 0) {
    MotionSetUp(chip, def);
    float aim;
    // Aims once, at the nearest target, and flies straight from then on. If there is no target the
    // shot keeps the direction it was created with.
    if (AimAt(this, chip, def->ParamIOr(0, -1), &aim)) SetDirection(chip, aim);
    w.Speed = DifficultySpeed(this, def);
    chip->State = 1;
    return true;
  }
  FlyStraight(chip, w.Speed * SpeedOf(this));
  return true;
}
bool ActSTG_Shot_01::AfterAction(Chip* chip) { return ShotStepAndCull(this, chip); }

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

bool ActSTG_Shot_02::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  const int32_t n = CreationCount(chip, def->ParamIOr(1, -1), def->ParamIOr(2));
  const float width = def->ParamFOr(0);
  // The preset matters: AimAt leaves it alone when there is no target, and the fan is then centred
  // on 0, toward -X.
  float aim = 0.0f;
  AimAt(this, chip, def->ParamIOr(0, -1), &aim);
  // The fan starts half its width before the aim. Three shots over 30 degrees are 15 degrees apart
  // and leave at -15, 0 and +15 degrees from the target's direction.
  FireFanTurning(this, chip, def->ParamIOr(1, -1), n, aim - width * 0.5f * kDegToRad,
                 FanStep(width, n));
  // The emitter fires in its first Action call and is done; the shots go on as chips of their own.
  chip->Alive = 0;
  return true;
}
bool ActSTG_Shot_02::AfterAction(Chip* chip) { return ShotCull(this, chip); }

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

bool ActSTG_Shot_03::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  if (chip->State == 0) {
    MotionSetUp(chip, def);
    // Must come before the offset, which is taken along the chip's turned Y axis. Turned
    // afterwards, the shots would not be spread across their line of flight.
    SetDirection(chip, def->ParamFOr(1) * kDegToRad);
    const float width = def->ParamFOr(2);
    const float half = width * 0.5f;
    // Drawn in thousandths: a width of 4 gives 0 .. 3999, hence offsets from -2.0 to 1.999.
    const float offset = float(DrawBelow(width, 1000)) / 1000.0f - half;
    // Across the direction of travel.
    plat::Matrix t;
    plat::MatrixTranslation(&t, 0.0f, offset, 0.0f);
    plat::MatrixMultiply(&chip->World, &t, &chip->World);
    chip->State = 1;
    return true;
  }
  // F000 is read from the definition on each call and used without the difficulty factor.
  FlyStraight(chip, def->ParamFOr(0) * SpeedOf(this));
  return true;
}
bool ActSTG_Shot_03::AfterAction(Chip* chip) { return ShotStepAndCull(this, chip); }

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

bool ActSTG_Shot_04::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  if (chip->State == 0) {
    MotionSetUp(chip, def);
    const float width = def->ParamFOr(2);
    // Scale 1 draws whole degrees. A width of 30 around an angle of 0 gives -15 .. +14, and a
    // width of 360 gives -180 .. +179, so no direction comes up twice.
    const float r = float(DrawBelow(width, 1));
    SetDirection(chip, (r + (def->ParamFOr(1) - width * 0.5f)) * kDegToRad);
    chip->State = 1;
    return true;
  }
  FlyStraight(chip, def->ParamFOr(0) * SpeedOf(this));
  return true;
}
bool ActSTG_Shot_04::AfterAction(Chip* chip) { return ShotStepAndCull(this, chip); }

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

bool ActSTG_Shot_05::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  auto& w = chip->WorkAs<ParabolaShotWork>();
  if (chip->State == 0) {
    w.VelocityY = def->ParamFOr(1);
    MakeScaleTransMatrix(&chip->World, &chip->World);
    MotionSetUp(chip, def);
    chip->State = 1;
    return true;
  }
  const float k = SpeedOf(this);
  const float ox = chip->X(), oy = chip->Y();
  // F000 is a signed world velocity here, so -0.4 flies left, whereas a positive distance does so
  // in FlyStraight. The move comes before gravity, so the first one uses the full F001: with 0.4
  // and 0.02 the shot climbs for 20 moves, 4.2 units at a speed factor of 1, and then falls.
  MoveBy(chip, def->ParamFOr(0) * k, w.VelocityY * k);
  // Gravity per frame, whatever the frame rate.
  w.VelocityY -= def->ParamFOr(2);
  // Without the test, a call with no movement would give atan2(0, 0) = 0 and snap the model to
  // face -X.
  if (chip->X() != ox || chip->Y() != oy) FaceTravel(chip, def, ox, oy);
  return true;
}
bool ActSTG_Shot_05::AfterAction(Chip* chip) { return ShotStepAndCull(this, chip); }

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

bool ActSTG_Shot_06::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  auto& w = chip->WorkAs<HomingShotWork>();
  const float k = SpeedOf(this);
  const float speed = def->ParamFOr(0);
  const float ox = chip->X(), oy = chip->Y();
  switch (chip->State) {
    case 0: {
      // Off in the direction it was created with. The quaternion is taken
      // of the rotation alone: a scaled matrix would give a wrong angle.
      plat::Matrix rot = chip->World;
      // Normalises a copy, so the chip keeps its scale. A row of zero length is left as it is to
      // avoid dividing by zero.
      for (int r = 0; r < 3; ++r) {
        float* row = rot.m[r];
        const float len = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
        if (len > 0.0f) {
          for (int i = 0; i < 3; ++i) row[i] /= len;
        }
      }
      plat::Quat q;
      plat::QuaternionRotationMatrix(&q, &rot);
      float angles[3];
      QuatToYawPitchRoll(q, angles);
      w.VelocityX = -speed * std::cos(angles[2]);
      w.VelocityY = -speed * std::sin(angles[2]);
      MotionSetUp(chip, def);
      w.Accel = 1.0f;
      w.Target.Clear();
      chip->Timer = 0.0f;
      chip->State = 1;
      break;
    }
    case 1: {
      // The nearest target is looked up again on each call, so the shot can switch targets during
      // the chase. While there is none it flies straight on.
      Chip* target = FindNearestChip(def->ParamIOr(0, -1), chip);
      w.Target.Set(target);
      if (target) {
        SteerToward(&w.VelocityX, &w.VelocityY, chip->X(), chip->Y(), target->X(), target->Y(),
                    speed, def->ParamFOr(1));
      }
      MoveBy(chip, w.VelocityX * k, w.VelocityY * k);
      // Tested before counting: with F002 at 120 the shot homes for 122 calls, the last being the
      // one that finds 121 in the timer.
      if (chip->Timer > def->ParamFOr(2)) {
        chip->State = 2;
      } else {
        chip->Timer += 1.0f;
      }
      break;
    }
    default:
      MoveBy(chip, w.VelocityX * w.Accel * k, w.VelocityY * w.Accel * k);
      // The factor starts at 1 and grows after the move, while the velocity itself stays as it is,
      // so speed rises linearly. With F003 at 0.1 the eleventh call of this state moves at twice
      // the speed.
      w.Accel += def->ParamFOr(3);
      break;
  }
  FaceTravel(chip, def, ox, oy);
  return true;
}
bool ActSTG_Shot_06::AfterAction(Chip* chip) { return ShotStepAndCull(this, chip); }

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

bool ActSTG_Shot_07::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  auto& w = chip->WorkAs<HomingShotWork>();
  const float k = SpeedOf(this);
  const float speed = def->ParamFOr(0);
  switch (chip->State) {
    case 0: {
      // An absolute direction, not the created one.
      const float a = def->ParamFOr(4) * kDegToRad;
      w.VelocityX = -speed * std::cos(a);
      w.VelocityY = -speed * std::sin(a);
      MotionSetUp(chip, def);
      w.Accel = 1.0f;
      w.Target.Clear();
      chip->Timer = 0.0f;
      // Only the model is turned here. The path comes from the velocity, so without the flag the
      // shot still flies at angle a but keeps its created orientation.
      if (def->GameFlag[kFaceTravelFlag]) SetDirection(chip, a);
      chip->State = 1;
      break;
    }
    case 1:
      MoveBy(chip, w.VelocityX * k, w.VelocityY * k);
      if (chip->Timer > float(def->ParamIOr(0))) {
        // The target is chosen once, here.
        Chip* target = FindNearestChip(def->ParamIOr(1, -1), chip);
        w.Target.Set(target);
        // Restarted so that F002 counts from the start of the chase, not from the launch.
        chip->Timer = 0.0f;
        // With no target at this moment the chase is skipped, and the shot goes straight to the
        // accelerating state.
        chip->State = target ? 2 : 3;
      } else {
        chip->Timer += 1.0f;
      }
      break;
    case 2: {
      const float ox = chip->X(), oy = chip->Y();
      // A target that has gone is followed no more; the shot flies on.
      if (const Chip* target = w.Target.Get(this)) {
        SteerToward(&w.VelocityX, &w.VelocityY, chip->X(), chip->Y(), target->X(), target->Y(),
                    speed, def->ParamFOr(1));
      }
      MoveBy(chip, w.VelocityX * k, w.VelocityY * k);
      FaceTravel(chip, def, ox, oy);
      // The timer runs on even after the target has gone, so acceleration begins at the same time
      // either way.
      if (chip->Timer > def->ParamFOr(2)) {
        chip->State = 3;
      } else {
        chip->Timer += 1.0f;
      }
      break;
    }
    default:
      // The direction is fixed from here on, so the model needs no further turning.
      MoveBy(chip, w.VelocityX * w.Accel * k, w.VelocityY * w.Accel * k);
      w.Accel += def->ParamFOr(3);
      break;
  }
  return true;
}
bool ActSTG_Shot_07::AfterAction(Chip* chip) { return ShotStepAndCull(this, chip); }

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

bool ActSTG_Shot_08::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  const int32_t chara = def->ParamIOr(1, -1);
  const int32_t n = CreationCount(chip, chara, def->ParamIOr(2));
  const float width = def->ParamFOr(0);
  const float half = width * 0.5f * kDegToRad;
  const float step = FanStep(width, n);
  const float dir = def->ParamFOr(1);
  // Up to 360 the direction is absolute and the emitter itself is turned for each shot; above it
  // the fan is centred on the emitter's current direction.
  if (!(dir > 360.0f)) {
    FireFanTurning(this, chip, chara, n, dir * kDegToRad - half, step);
  } else {
    // Around the emitter's own direction; the emitter itself stays as it is.
    float a = -half;
    for (int32_t i = 0; i < n; ++i) {
      const float angles[3] = {0.0f, 0.0f, a};
      plat::Matrix r, m;
      plat::MatrixIdentity(&r);
      MakeWorldMatrix(&r, angles, nullptr, &r);
      // The extra roll stands on the left, so it is applied in the emitter's own axes and each
      // copy keeps the emitter's position and scale. As chip->World is not changed, each angle
      // counts from the same base: five shots over 40 degrees leave at -20, -10, 0, 10 and 20.
      plat::MatrixMultiply(&m, &r, &chip->World);
      if (!CreateChip(chara, nullptr, m)) break;
      a += step;
    }
  }
  chip->Alive = 0;
  return true;
}
bool ActSTG_Shot_08::AfterAction(Chip* chip) { return ShotCull(this, chip); }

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

bool ActSTG_Shot_09::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  auto& w = chip->WorkAs<WinderShotWork>();
  const float k = SpeedOf(this);
  switch (chip->State) {
    case 0: {
      MotionSetUp(chip, def);
      // The reference is picked once. It decides the direction of flight now and the height for as
      // long as it exists.
      Chip* ref = FindNearestChip(def->ParamIOr(0, -1), chip);
      w.Reference.Set(ref);
      w.VelocityX = def->ParamFOr(0);
      if (ref) {
        // F000 is a velocity along world X, positive to the right. The facing is sampled only
        // here, so a ship that turns round later does not reverse shots already fired.
        if (!FacesRight(ref)) w.VelocityX = -w.VelocityX;
        // Unlike the other flying shots, this one already moves in its set-up call.
        chip->World.m[3][0] += w.VelocityX * k;
        chip->World.m[3][1] = ref->Y();
        chip->World.m[3][2] = 0.0f;
        chip->State = 1;
      } else {
        // Without a reference there is neither a side nor a height to take, and in state 2 the
        // chip stays where it was created.
        chip->State = 2;
      }
      break;
    }
    case 1:
      chip->World.m[3][0] += w.VelocityX * k;
      // Once the reference has gone the shot keeps its height.
      if (const Chip* ref = w.Reference.Get(this)) chip->World.m[3][1] = ref->Y();
      break;
    default:
      break;
  }
  return true;
}
bool ActSTG_Shot_09::AfterAction(Chip* chip) { return ShotStepAndCull(this, chip); }
