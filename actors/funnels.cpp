/*
 * Drives two homing funnels as state machines stepped once per Action call: one circles its player
 * ship and flies out to fire, the other hunts for a boss. Both keep their state in chip->State and
 * their flight in FunnelWork, and share the helpers: AimAtNearest fixes start and aim point,
 * SetDuration turns the distance into a pace, Fly moves the chip until Progress passes 0.99. That
 * order matters, since Fly reads what the other two stored. The player's funnel also reads its
 * owner's PlayerWork each frame for ring, facing and fire order. Losing the owner destroys either
 * kind before its state is handled.
 */
#include "actors/funnels.h"

#include <cmath>

#include "actors/commands.h"
#include "actors/enemies.h"
#include "actors/player.h"
#include "game/play_record.h"
#include "graphics/chara_game_def.h"
#include "sound/sound_table.h"
#include "stage/chip.h"
#include "stage/hit_check.h"
#include "stage/runtime_deps.h"
#include "stage/stg_math.h"

namespace {
constexpr float kPi = 3.14159274f;
constexpr int32_t kWeaponFunnels = 4;
constexpr int32_t kPlayerAttr = 1;
// Funnels stop this far from the target in the XY plane, not on top of it.
constexpr float kAimDistance = 4.0f;
constexpr float kRingRadius = 3.0f;
constexpr float kRingStep = 0.3f;
constexpr float kReturnSpeed = 0.5f;
constexpr float kReturnTurn = 2.0f;

const CharaGameDef* DefOf(const Chip* chip) { return chip ? CharaDef(chip->GetChara()) : nullptr; }

float Radians(float deg) { return static_cast<float>(double(deg) * double(kPi) / 180.0); }

void SetRoll(Chip* chip, float roll) {
  const float a[3] = {0, 0, roll};
  MakeWorldMatrix(&chip->World, a, nullptr, &chip->World);
}

// Stays silent when the act has no sound table.
void PlaySound(ActSTG_Base* act, int32_t index) {
  if (act->m_SoundTable) act->m_SoundTable->Play(index);
}

// Starts a flight from the funnel's position toward a point near the
// nearest target; true when there is a target and that point is on screen.
// Duration is left to the caller.
bool AimAtNearest(ActSTG_Base* act, Chip* chip, FunnelWork& w, const CharaGameDef* def,
                  Chip** target) {
  // PathX and PathY hold the last point Fly computed. Starting them at the funnel's own position
  // makes the first difference in Fly one step long; a stale value would make the chip jump.
  w.StartX = w.PathX = chip->X();
  w.StartY = w.PathY = chip->Y();
  w.Progress = 0;
  Chip* t = act->FindNearestChip(def->ParamIOr(1, -1), chip);
  // Stored even when null, so a target from an earlier flight cannot trigger a shot at the end of
  // this one.
  w.Target.Set(t);
  *target = t;
  if (!t) return false;
  // A whole number of degrees, 0 to 359.
  const float a = Radians(static_cast<float>((Rand_U32() >> 1) % 360));
  w.AimX = t->X() + kAimDistance * std::cos(a);
  w.AimY = t->Y() + kAimDistance * std::sin(a);
  // The target is already recorded when this fails, so callers can tell "no target" from "aim
  // point off screen". The next try draws a new angle and may land on screen.
  if (!act->m_PlayRecord->IsOnScreen(w.AimX, w.AimY, 0.0f)) return false;
  PlaySound(act, def->ParamIOr(16, -1));
  return true;
}

// F004 stretches the flight: a distance of 10 at 0.4 gives 4. Needs AimX and AimY set first.
void SetDuration(const Chip* chip, FunnelWork& w, const CharaGameDef* def) {
  const plat::Vec3 aim{w.AimX, w.AimY, chip->Z()};
  w.Duration = GetDistance3D(chip->Pos(), aim) * def->ParamFOr(4);
}

// One frame of the flight: eases out, at most a tenth of the way a frame.
// Moving by the difference keeps other displacements (the scroll).
void Fly(Chip* chip, FunnelWork& w, float s) {
  // A zero or negative duration (an aim on the funnel, F004 <= 0) takes
  // the largest step.
  float step = w.Duration > 0.0f ? (1.0f - w.Progress) / w.Duration : 0.1f;
  // Written as a negated comparison so that a NaN step also becomes 0.1. With Duration 4 the raw
  // first step would be 0.25; the cap holds until Progress reaches about 0.6, after which a
  // quarter of the rest is covered per frame at a speed factor of 1.
  if (!(step <= 0.1f)) step = 0.1f;
  w.Progress += step * s;
  const float px = w.StartX + (w.AimX - w.StartX) * w.Progress;
  const float py = w.StartY + (w.AimY - w.StartY) * w.Progress;
  chip->World.m[3][0] += px - w.PathX;
  chip->World.m[3][1] += py - w.PathY;
  w.PathX = px;
  w.PathY = py;
}

void SelfDestruct(ActSTG_Base* act, Chip* chip, const CharaGameDef* def,
                  const plat::Matrix& at) {
  act->CreateChip(def->ParamIOr(15, -1), nullptr, at);
  PlaySound(act, def->ParamIOr(13, -1));
  chip->Alive = 0;
}

// The funnel's place on its owner's ring.
void ToRingPlace(Chip* chip, const Chip* owner, const PlayerWork& ow, const FunnelWork& w) {
  // Four funnels stand 90 degrees apart: index 1 with IdleAngle 30 sits at 120 degrees. A count of
  // zero skips the division and puts the funnel at IdleAngle itself.
  const float spacing = ow.FunnelCount > 0 ? 360.0f / static_cast<float>(ow.FunnelCount) : 0.0f;
  const float deg = spacing * static_cast<float>(w.FunnelIndex) + ow.IdleAngle;
  PolarOffset(&chip->World.m[3][0], &chip->World.m[3][1], owner->X(), owner->Y(), w.RingRadius,
              Radians(deg));
}

// States of the player's funnel.
enum : int32_t {
  kSetUp = 0,
  kJoinRing = 1,
  kOnRing = 2,
  kAim = 3,
  kFly = 4,
  kWait = 5,
  kReturn = 6,
  kRetract = 7,
  kHidden = 8,
};
// States of the boss's funnel.
enum : int32_t { kBossSetUp = 0, kBossAim = 1, kBossFly = 2, kBossWait = 3 };
}  // namespace

ActSTG_Funnel_00::ActSTG_Funnel_00() { BuildDesc(); }

// The digits in a key are the index Action asks for: F004 is read by ParamFOr(4), I001 by
// ParamIOr(1, -1). Renumbering a row means changing those calls too.
void ActSTG_Funnel_00::MakeParamList() {
  SetParamList("ショット_ファンネル_00",
               {
                   {"X000", "----------", ""},
                   {"F004", "移動率", "0.4"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I001", "属性ID(標的ｷｬﾗ)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I002", "ｷｬﾗID(ｼｮｯﾄ)", "-1"},
                   {"I003", "ｼｮｯﾄ発射間隔f", "5.0"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I015", "ｷｬﾗID(死亡時)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I012", "ｻｳﾝﾄﾞID(ﾀﾞﾒｰｼﾞ)", "-1"},
                   {"I013", "ｻｳﾝﾄﾞID(自爆)", "-1"},
                   {"I016", "ｻｳﾝﾄﾞID(移動)", "-1"},
                   {"I017", "ｻｳﾝﾄﾞID(ｼｮｯﾄ)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I011", "ﾓｰｼｮﾝID(通常)", "-1"},
                   {"X000", "", ""},
               },
               "自機用ﾌｧﾝﾈﾙのため基本無敵\nﾌｧﾝﾈﾙ放出中に自機を消失したとき自爆\nｻｳﾝﾄﾞID(ﾀﾞﾒｰｼﾞ)は現在未設定");
}

bool ActSTG_Funnel_00::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  const float s = SpeedFactorOf(m_FrameTimer);
  FunnelWork& w = chip->WorkAs<FunnelWork>();
  // The owner must be a player ship still in play; any other chip has no
  // ring to offer.
  Chip* owner = ParentInDrawList(chip);
  PlayerWork* ow = PlayerWorkOf(owner);
  if (!ow || !ow->CanAct) {
    // The explosion gets a plain translation, so it takes over neither the funnel's roll nor the
    // zeroed matrix of a hidden funnel.
    SelfDestruct(this, chip, def, [&] {
      plat::Matrix m;
      plat::MatrixTranslation(&m, chip->X(), chip->Y(), chip->Z());
      return m;
    }());
    return false;
  }
  const bool funnels = m_PlayRecord->Weapon == kWeaponFunnels;
  const bool faceTravel = CharaGameFlag(chip->GetChara(), 10);

  switch (chip->State) {
    case kSetUp:
      // FunnelIndex is left as it is, because ToRingPlace needs it to keep the funnels apart.
      w.StartX = w.StartY = w.AimX = w.AimY = 0;
      w.Progress = w.Duration = w.PathX = w.PathY = w.RingRadius = 0;
      w.Launched = w.FacingCopy = 0;
      w.ShotWait = 0;
      w.Target.Clear();
      chip->MotionCurrent = -1;
      chip->MotionStep = 0;
      chip->MotionRequest = def->ParamIOr(11, -1);
      chip->MotionLoops = -1;
      chip->State = funnels ? kJoinRing : kHidden;
      break;
    case kJoinRing:
      // Rebuilds the whole matrix, which drops the roll of a flight and undoes the zeroing done in
      // kRetract. FacingCopy goes back to 0 to match the unrotated matrix; otherwise kOnRing could
      // miss that a turn is due.
      plat::MatrixTranslation(&chip->World, owner->X(), owner->Y(), owner->Z());
      w.Launched = w.FacingCopy = 0;
      w.RingRadius = 0;
      chip->State = kOnRing;
      break;
    case kOnRing:
      if (!funnels) {
        chip->State = kRetract;
        break;
      }
      if (w.FacingCopy != ow->Facing) {
        w.FacingCopy = ow->Facing;
        const float a[3] = {ow->Facing ? kPi : 0.0f, 0, 0};
        MakeWorldMatrix(&chip->World, a, nullptr, &chip->World);
      }
      // Opens the ring from the ship's centre, in about 10 frames at a speed factor of 1.
      if (w.RingRadius < kRingRadius) w.RingRadius += kRingStep * s;
      ToRingPlace(chip, owner, *ow, w);
      if (ow->FunnelFire) chip->State = kAim;
      break;
    case kAim: {
      ow->FunnelSoundDue = 1;
      Chip* t = nullptr;
      const bool onScreen = AimAtNearest(this, chip, w, def, &t);
      if (t) {
        // An off-screen aim point leads to kReturn, which comes straight back here for another
        // angle while a target exists and the weapon is still selected.
        chip->State = onScreen ? kFly : kReturn;
      } else if (!w.Launched) {
        // Nothing to aim at: out to the screen's edge ahead and back.
        const FieldRect& in = m_PlayRecord->InnerField;
        w.AimX = w.FacingCopy ? in.right : in.left;
        w.AimY = chip->Y();
        chip->State = kFly;
      } else {
        chip->State = kReturn;
      }
      SetDuration(chip, w, def);
      w.Launched = 1;
      break;
    }
    case kFly: {
      Fly(chip, w, s);
      if (faceTravel) {
        // Picks the target anew each frame for the roll, but the aim point stays fixed. The new
        // pick also decides whether a shot follows on arrival. The roll is 0 when the target lies
        // toward -X.
        Chip* t = FindNearestChip(def->ParamIOr(1, -1), chip);
        w.Target.Set(t);
        if (t) SetRoll(chip, std::atan2(chip->Y() - t->Y(), chip->X() - t->X()));
      }
      // The easing only creeps toward 1, so arrival is taken slightly early. A Duration of 4 gets
      // here in about 19 frames at a speed factor of 1.
      if (w.Progress > 0.99f) {
        if (w.Target.chip) {
          CreateChip(def->ParamIOr(2, -1), nullptr, chip->World);
          PlaySound(this, def->ParamIOr(17, -1));
          w.ShotWait = 0;
          chip->State = kWait;
        } else {
          chip->State = kReturn;
        }
      }
      // Comes last so that it overrides kWait as well: a funnel that has just fired still heads
      // home once the weapon is changed.
      if (!funnels) chip->State = kReturn;
      break;
    }
    case kWait:
      // Counts calls, not scaled by the speed factor. With I003 at 5 the funnel spends seven calls
      // here: six count up to 6, the seventh switches to kAim.
      if (w.ShotWait > def->ParamIOr(3)) {
        chip->State = kAim;
      } else {
        ++w.ShotWait;
      }
      break;
    case kReturn: {
      Chip* t = FindNearestChip(def->ParamIOr(1, -1), chip);
      w.Target.Set(t);
      // A target takes priority over going home, so the steering below runs only with no target or
      // with another weapon selected.
      if (t && funnels) {
        chip->State = kAim;
        break;
      }
      // Path serves here as the position before the move, from which the roll is taken. kAim
      // resets it before the next flight.
      w.PathX = chip->X();
      w.PathY = chip->Y();
      float vx = 0, vy = 0;
      SteerToward(&vx, &vy, chip->X(), chip->Y(), owner->X(), owner->Y(), kReturnSpeed,
                  kReturnTurn);
      chip->World.m[3][0] += vx * s;
      chip->World.m[3][1] += vy * s;
      if (faceTravel) SetRoll(chip, std::atan2(w.PathY - chip->Y(), w.PathX - chip->X()));
      const float op[3] = {owner->X(), owner->Y(), owner->Z()};
      const float fp[3] = {chip->X(), chip->Y(), chip->Z()};
      // Half radii let the funnel sink into the ship before it rejoins. Steering changes only X
      // and Y, so the test relies on the funnel's Z staying near the owner's, as set in kJoinRing.
      if (IsSphereHit(op, fp, 0.5f * owner->Radius, 0.5f * chip->Radius)) chip->State = kJoinRing;
      break;
    }
    case kRetract:
      // Weapon changes are not looked at here: a funnel called back while closing the ring first
      // reaches kHidden, then rejoins from there.
      if (w.RingRadius > 0.0f) {
        w.RingRadius -= kRingStep;  // per frame, not scaled
      } else {
        ZeroMatrix3x4(&chip->World);
        chip->State = kHidden;
      }
      ToRingPlace(chip, owner, *ow, w);
      break;
    case kHidden:
      if (funnels) chip->State = kJoinRing;
      break;
    default: break;
  }
  return true;
}

bool ActSTG_Funnel_00::AfterAction(Chip* chip) { return ActMotionStep(this, chip); }

ActSTG_Funnel_01::ActSTG_Funnel_01() { BuildDesc(); }

// I012, I013 and I015 also serve ActEnemyAfterAction, so their numbers are shared with the small
// enemies.
void ActSTG_Funnel_01::MakeParamList() {
  SetParamList("ショット_ファンネル_01",
               {
                   {"X000", "----------", ""},
                   {"F004", "移動率", "0.4"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I001", "属性ID(標的ｷｬﾗ)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I002", "ｷｬﾗID(ｼｮｯﾄ)", "-1"},
                   {"I003", "ｼｮｯﾄ発射間隔f", "5.0"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I015", "ｷｬﾗID(死亡時)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I012", "ｻｳﾝﾄﾞID(ﾀﾞﾒｰｼﾞ)", "-1"},
                   {"I013", "ｻｳﾝﾄﾞID(爆破)", "-1"},
                   {"I016", "ｻｳﾝﾄﾞID(移動)", "-1"},
                   {"I017", "ｻｳﾝﾄﾞID(ｼｮｯﾄ)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------", ""},
                   {"I011", "ﾓｰｼｮﾝID(通常)", "-1"},
                   {"X000", "", ""},
               },
               "親(ボス)＆標的(自機)消失時、自爆");
}

bool ActSTG_Funnel_01::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  const float s = SpeedFactorOf(m_FrameTimer);
  FunnelWork& w = chip->WorkAs<FunnelWork>();
  // Any parent still in the draw list will do; unlike the player's funnel, this one needs no
  // PlayerWork from it.
  if (!ParentInDrawList(chip)) {
    SelfDestruct(this, chip, def, chip->World);
    return false;
  }
  switch (chip->State) {
    case kBossSetUp:
      w.StartX = w.StartY = w.AimX = w.AimY = 0;
      w.Progress = w.Duration = w.PathX = w.PathY = 0;
      chip->HitPoints = CharaGameInt(chip->GetChara(), 2);
      w.Target.Clear();
      chip->MotionCurrent = -1;
      chip->MotionStep = 0;
      chip->MotionRequest = def->ParamIOr(11, -1);
      chip->MotionLoops = -1;
      chip->State = kBossAim;
      break;
    case kBossAim: {
      Chip* t = nullptr;
      const bool onScreen = AimAtNearest(this, chip, w, def, &t);
      SetDuration(chip, w, def);
      // Stays in this state until a target exists and the random point beside it is on screen,
      // trying a new angle each call.
      if (t && onScreen) chip->State = kBossFly;
      break;
    }
    case kBossFly:
      Fly(chip, w, s);
      if (CharaGameFlag(chip->GetChara(), 10)) {
        if (Chip* t = w.Target.Get(this)) {
          SetRoll(chip, std::atan2(chip->Y() - t->Y(), chip->X() - t->X()));
        }
      }
      if (w.Progress > 0.99f) {
        // Fires on arrival even if the target has gone meanwhile; only the roll above depends on
        // it.
        CreateChip(def->ParamIOr(2, -1), nullptr, chip->World);
        PlaySound(this, def->ParamIOr(17, -1));
        chip->Counter = 0;
        chip->State = kBossWait;
      }
      break;
    case kBossWait:
      // Same count as in the player's funnel, kept in chip->Counter, which is why it is cleared
      // when the shot is fired.
      if (chip->Counter > def->ParamIOr(3)) {
        chip->State = kBossAim;
      } else {
        ++chip->Counter;
      }
      break;
    default: break;
  }
  // The ship it hunts is down: nothing left to do.
  if (def->ParamIOr(1, -1) == kPlayerAttr) {
    // Runs after the switch, so a shot due this frame is still created. A target without
    // PlayerWork does not end the funnel.
    const PlayerWork* tw = PlayerWorkOf(w.Target.Get(this));
    if (tw && !tw->CanAct) SelfDestruct(this, chip, def, chip->World);
  }
  return true;
}

bool ActSTG_Funnel_01::AfterAction(Chip* chip) { return ActEnemyAfterAction(this, chip); }
