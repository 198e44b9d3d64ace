/*
 * Runs the stage boss as a state machine on chip->State, one step per Action call: set-up (0),
 * entry and wait (1 to 4), first form (5 to 19), form change (20 to 26), second form (27 to 42),
 * then escape (43, 44) or destruction (45). Action moves the chip and requests motions, then
 * counts the frame and steps the motion. AfterAction deals with hits and may overwrite the state
 * with 20 or 45, which the next Action picks up. Progress is kept in the chip's BossWork, where
 * fields such as Count and Phase change meaning from one group of states to the next.
 */
#include "actors/boss.h"

#include <cmath>
#include <limits>

#include "framework/frame_timer.h"
#include "game/play_record.h"
#include "graphics/chara.h"
#include "graphics/camera.h"
#include "graphics/chara_game_def.h"
#include "sound/sound_table.h"
#include "stage/act_services.h"
#include "stage/chip.h"
#include "stage/runtime_deps.h"
#include "stage/stg_math.h"

namespace {
constexpr float kPi = 3.14159274f;
// Hits are looked for on this bone alone; SetUp turns the name into an index once and keeps it in
// HitBone.
constexpr const char* kHitBoneName = "robo02Ajoint0201_HITB";
// Index into GameFlag of the chip that hits, not of the boss: with the flag set, that chip
// survives the contact.
constexpr int kPiercingFlag = 11;
// Also read from the hitting chip, whereas kScoreSlot below is read from the boss's own
// definition.
constexpr int kAttackPowerSlot = 3;
constexpr int kScoreSlot = 4;
// Funnels are counted by this class name at the head of a cycle, so those already out use up part
// of the maximum.
constexpr const char* kFunnelClass = "ショット_ファンネル_01";
constexpr const char* kShipClass = "自機_00";
// Motion lists A000 to A005.
enum : size_t { kNeutral = 0, kForward, kBackward, kBeam, kRelease, kSabre };

// Accepts null, so the result of a hit search that found nothing can be passed straight in.
const CharaGameDef* DefOf(const Chip* chip) { return chip ? CharaDef(chip->GetChara()) : nullptr; }

// Element i of list Annn, -1 (nothing) when the list is shorter.
int32_t MotionOf(const CharaGameDef* def, size_t list, size_t i) {
  if (list >= def->ParamA.size()) return -1;
  const std::vector<int32_t>& a = def->ParamA[list];
  return i < a.size() ? a[i] : -1;
}

// Files the request without touching MotionStep; the motion advances in StepMotion at the end of
// Action. States that begin a start-then-loop sequence reset MotionStep themselves.
void Loop(Chip* chip, int32_t m) {
  chip->MotionRequest = m;
  chip->MotionLoops = -1;
}

plat::Matrix Translation(float x, float y, float z) {
  plat::Matrix m;
  plat::MatrixTranslation(&m, x, y, z);
  return m;
}

// Row 3 of World holds the position; z is left alone. Pass the speed factor as scale where the
// move follows game speed, and 1 where it is counted in frames, as in the entry and the sabre
// dash.
void Move(Chip* chip, const BossWork& w, float scale) {
  chip->World.m[3][0] += w.DirX * w.Speed * scale;
  chip->World.m[3][1] += w.DirY * w.Speed * scale;
}

void Tilted(Chip* chip, float tilt) {
  const float a[3] = {0.0f, tilt * kPi / 180.0f, 0.0f};
  MakeWorldMatrix(&chip->World, a, nullptr, &chip->World);
}

// A tilt step that is not a positive finite number would never reach the
// level or the limit, or would leave the tilt infinite: the boss keeps level.
bool TiltStepUsable(float step) { return step > 0.0f && step < std::numeric_limits<float>::infinity(); }

// One frame of levelling the tilt; true once it is level.
bool Level(Chip* chip, BossWork& w, float step) {
  bool done = true;
  if (!TiltStepUsable(step)) {
    w.Tilt = 0.0f;
  } else {
    // Whatever is left within one step is snapped to 0, so the tilt cannot swing back and forth
    // across level. With step 5, a tilt of 12 goes to 7, then to 2, which becomes 0 and ends the
    // levelling.
    if (w.Tilt != 0.0f) w.Tilt += w.Tilt > 0.0f ? -step : step;
    done = -step < w.Tilt && w.Tilt < step;
    if (done) w.Tilt = 0.0f;
  }
  // Applied on the finishing frame too, so the matrix gets the zero angle before the caller
  // changes state.
  Tilted(chip, w.Tilt);
  return done;
}

// The camera's focus: the pick range and the end point of a move keep their
// place on the screen while it scrolls.
plat::Vec3 FocusOf(const PlayRecord* rec) {
  // Without a camera the focus is the origin, and ranges from the data are used as they are.
  return rec->Camera ? rec->Camera->m_Pos : plat::Vec3{0.0f, 0.0f, 0.0f};
}

int32_t TruncToI32(float v) {
  // True for NaN alone, which would be undefined to cast. Pick reads the resulting 0 as an empty
  // range.
  if (!(v == v)) return 0;
  // As a float this constant rounds up to 2147483648, so the comparison catches the values that do
  // not fit.
  if (v >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Stops at the maximum instead of overflowing, since the limits these counters are compared with
// come from data and may be that large.
int32_t Inc(int32_t v) { return v < std::numeric_limits<int32_t>::max() ? v + 1 : v; }

// Accelerates toward top speed (or holds it) by `step`.
void SpeedUp(BossWork& w, float top, float step) {
  // The addition below is not clamped: a step that passes the top lasts for one frame, and the
  // next call sets Speed to the top.
  if (w.Speed >= top) {
    w.Speed = top;
  } else {
    w.Speed += step;
  }
}

// Entry, escape and destruction. State 0 need not be listed, because SetUp leaves it within the
// same Action call. The form change (20 to 26) is not covered, so the second gauge can lose points
// from the moment it is set.
bool NoDamageState(int32_t s) { return (s >= 1 && s <= 4) || (s >= 43 && s <= 45); }
}  // namespace

ActSTG_Boss_01A::ActSTG_Boss_01A() { BuildDesc(); }

// The digits of an id are the index the code reads: I012 is def->ParamIOr(12), F009 is
// def->ParamFOr(9), and A003 is list 3 of ParamA. X000 rows are headings and blank lines. Renumber
// a row only together with its reads in SetUp, Pick, MoveStep, ReleasePair, Action and the
// FormCycle tables.
void ActSTG_Boss_01A::MakeParamList() {
  SetParamList("ボス_01A",
               {
                   {"X000", "---- ｽﾌﾟﾗｲﾄ表示 ----", ""},
                   {"I022", "ｷｬﾗID(Gauge)", "-1"},
                   {"I023", "ｷｬﾗID(BossName)", "-1"},
                   {"I024", "ｷｬﾗID(Clear)", "-1"},
                   {"X000", "", ""},
                   {"X000", "-------第一形態", ""},
                   {"I012", "第一形態体力", "500"},
                   {"I008", "②③④繰返数", "3"},
                   {"I009", "③④繰返数", "5"},
                   {"X000", "", ""},
                   {"X000", "---①画面に進入", ""},
                   {"F000", "進入速度", "0.5"},
                   {"I000", "進入時間f", "60"},
                   {"I001", "戦闘開始時間f", "50"},
                   {"X000", "", ""},
                   {"X000", "---②ﾌｧﾝﾈﾙ放出", ""},
                   {"I002", "ｷｬﾗID(ﾌｧﾝﾈﾙ)", "-1"},
                   {"I003", "ﾌｧﾝﾈﾙ最大数", "4"},
                   {"I004", "ﾌｧﾝﾈﾙ放出間隔", "60"},
                   {"F001", "ﾌｧﾝﾈﾙ弾補正_X0", "-1.5"},
                   {"F002", "ﾌｧﾝﾈﾙ弾補正_Y0", "1.4"},
                   {"F003", "ﾌｧﾝﾈﾙ弾補正_X1", "1.7"},
                   {"F004", "ﾌｧﾝﾈﾙ弾補正_Y1", "1.4"},
                   {"X000", "", ""},
                   {"X000", "---③範囲内移動", ""},
                   {"F005", "移動範囲(左)", "-2"},
                   {"F006", "移動範囲(右)", "13"},
                   {"F007", "移動範囲(上)", "7"},
                   {"F008", "移動範囲(下)", "-7"},
                   {"F009", "移動速度", "0.3"},
                   {"F010", "上下傾角上限", "30.0"},
                   {"F011", "上下傾速度", "5.0"},
                   {"I005", "移動回数", "4"},
                   {"X000", "", ""},
                   {"X000", "---④ﾋﾞｰﾑ発射", ""},
                   {"I006", "ｷｬﾗID(ﾋﾞｰﾑ)", "-1"},
                   {"I007", "発射回数", "3"},
                   {"X000", "", ""},
                   {"X000", "---⑤ﾋﾞｰﾑ砲破壊", ""},
                   {"I013", "ﾓﾃﾞﾙID(ﾋﾞｰﾑ砲)", "-1"},
                   {"I014", "ｷｬﾗID(爆発)", "-1"},
                   {"F013", "ｴﾌｪｸﾄ補正_X", "0.0"},
                   {"F014", "ｴﾌｪｸﾄ補正_Y", "0.0"},
                   {"F015", "ｴﾌｪｸﾄ補正_Z", "0.0"},
                   {"X000", "", ""},
                   {"X000", "-------第二形態", ""},
                   {"I015", "第二形態体力", "500"},
                   {"I010", "⑥⑦⑧繰返数", "3"},
                   {"I011", "⑦⑧繰返数", "5"},
                   {"X000", "", ""},
                   {"X000", "---攻撃切替待機", ""},
                   {"I027", "待機時間f", "60"},
                   {"X000", "", ""},
                   {"X000", "---⑥ﾌｧﾝﾈﾙ放出", ""},
                   {"I016", "ｷｬﾗID(ﾌｧﾝﾈﾙ)", "-1"},
                   {"I017", "ﾌｧﾝﾈﾙ最大数", "4"},
                   {"I018", "ﾌｧﾝﾈﾙ放出間隔", "60"},
                   {"X000", "", ""},
                   {"X000", "---⑦範囲内移動", ""},
                   {"F017", "移動速度", "0.5"},
                   {"I019", "移動回数", "5"},
                   {"X000", "", ""},
                   {"X000", "---⑧ｻｰﾍﾞﾙ攻撃", ""},
                   {"F018", "突撃速度", "0.5"},
                   {"F019", "後退速度", "0.2"},
                   {"I020", "ｻｰﾍﾞﾙ攻撃力", "5"},
                   {"X000", "", ""},
                   {"X000", "---⑨ボス逃走", ""},
                   {"F016", "逃走速度", "0.1"},
                   {"I026", "ｷｬﾗID(逃走時)", "-1"},
                   {"X000", "", ""},
                   {"X000", "---⑩ボス撃破", ""},
                   {"I021", "ｷｬﾗID(撃破)", "-1"},
                   {"I025", "ｷｬﾗID(撃破後)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------ﾓｰｼｮﾝ", ""},
                   {"A000", "ﾓｰｼｮﾝID(ﾆｭｰﾄﾗﾙ)", "-1"},
                   {"A001", "ﾓｰｼｮﾝID(直進)", "-1,-1,-1"},
                   {"A002", "ﾓｰｼｮﾝID(後退)", "-1,-1,-1"},
                   {"A003", "ﾓｰｼｮﾝID(弾発射)", "-1,-1,-1"},
                   {"A004", "ﾓｰｼｮﾝID(ﾌｧﾝﾈﾙ放出)", "-1,-1,-1"},
                   {"A005", "ﾓｰｼｮﾝID(ｻｰﾍﾞﾙ攻撃)", "-1,-1,-1,-1,-1"},
                   {"I028", "ﾓｰｼｮﾝID(待機)", "-1"},
                   {"X000", "", ""},
                   {"X000", "----------ｻｳﾝﾄﾞ", ""},
                   {"I032", "ｻｳﾝﾄﾞID(弾予備)", "-1"},
                   {"I033", "ｻｳﾝﾄﾞID(弾発射)", "-1"},
                   {"I034", "ｻｳﾝﾄﾞID(ﾌｧﾝﾈﾙ予備)", "-1"},
                   {"I040", "ｻｳﾝﾄﾞID(ﾌｧﾝﾈﾙ予備2)", "-1"},
                   {"I035", "ｻｳﾝﾄﾞID(ﾌｧﾝﾈﾙ放出)", "-1"},
                   {"I041", "ｻｳﾝﾄﾞID(ﾌｧﾝﾈﾙ放出2)", "-1"},
                   {"I036", "ｻｳﾝﾄﾞID(ｻｰﾍﾞﾙ予備)", "-1"},
                   {"I037", "ｻｳﾝﾄﾞID(ｻｰﾍﾞﾙ突進)", "-1"},
                   {"I038", "ｻｳﾝﾄﾞID(ボスﾀﾞﾒｰｼﾞ)", "-1"},
                   {"I039", "ｻｳﾝﾄﾞID(ボス爆破)", "-1"},
                   {"X000", "", ""},
               },
               "");
}

// State 0. Needs a chip with a definition, which Action has checked before calling.
void ActSTG_Boss_01A::SetUp(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  BossWork& w = chip->WorkAs<BossWork>();
  // CycleCount and Tilt have no other reset before the first form's cycle starts, so they rely on
  // this clearing.
  w = BossWork{};
  const float f = m_PlayRecord->BossLifeFactor();
  // In f32, as the shots scale their speed by the same table, and held in
  // range so that data cannot overflow the cast.
  auto gauge = [f](int32_t hp) {
    // Truncates toward zero: 3 points at a factor of 1.25 make 3.75, stored as 3.
    const float v = std::trunc(float(hp) * f);
    // The negated comparisons send NaN here as well, since comparing with NaN is false.
    if (!(v > -2147483648.0f)) return INT32_MIN;
    if (!(v < 2147483648.0f)) return INT32_MAX;
    return int32_t(v);
  };
  chip->BossGaugeA = gauge(def->ParamIOr(12));
  chip->BossGaugeB = gauge(def->ParamIOr(15));
  chip->HitPoints = chip->BossGaugeA;
  w.HitBone = chip->GetChara()->GetBoneIndex(kHitBoneName);
  chip->BossForm = 1;
  chip->LastAttacker = 0;
  const FieldRect& r = m_PlayRecord->InnerField;
  // Centre of the inner field: left -20 and right 10 give x -5.
  const plat::Matrix m = Translation(r.left + (r.right - r.left) * 0.5f,
                                     r.bottom + (r.top - r.bottom) * 0.5f, 0.0f);
  // The gauge chip is handed the boss chip, the name chip is not. Both start at the field centre,
  // wherever the boss itself is.
  CreateChip(def->ParamIOr(22, -1), chip, m);
  CreateChip(def->ParamIOr(23, -1), nullptr, m);
  chip->State = 1;
}

// Handles at most one hitting chip per call. The flash colour and damage sound belong to a hit the
// boss survives; the hit that empties the gauge returns true before either.
bool ActSTG_Boss_01A::CheckDamage(Chip* chip, const float colour[4]) {
  BossWork& w = chip->WorkAs<BossWork>();
  Chip* h = FindHitChipOnBone(chip, w.HitBone);
  if (!h) {
    // The flash lasts until a call finds no chip on the bone.
    for (float& c : chip->Colour) c = 1.0f;
    return false;
  }
  const CharaGameDef* hd = DefOf(h);
  if (!hd) return false;
  // A non-piercing chip is used up on contact, even when the checks below then find that it does
  // no damage.
  if (!hd->GameFlag[kPiercingFlag]) h->Alive = 0;
  // A piercing chip can stay on the bone for many frames; its remembered serial makes it count
  // once. Just the latest serial is kept, so it can count again after another chip has hit in
  // between.
  if (h->Serial == chip->LastAttacker) return false;
  const int32_t a = hd->GameInt[kAttackPowerSlot];
  // Leaves before LastAttacker is written, so a chip without power does not make the boss forget
  // the piercing chip that hit it last.
  if (a == 0) return false;
  chip->HitPoints = SaturatingSub(chip->HitPoints, a);
  chip->LastAttacker = h->Serial;
  if (chip->HitPoints <= 0) return true;
  for (int i = 0; i < 4; ++i) chip->Colour[i] = colour[i];
  Play(DefOf(chip), 38);
  return false;
}

void ActSTG_Boss_01A::Play(const CharaGameDef* def, size_t key) {
  if (m_SoundTable) m_SoundTable->Play(def->ParamIOr(key, -1));
}

// Draws an end point inside the movement range and sets up the move for MoveStep. A draw that is
// too near leaves State and Count alone, so the next frame calls this again.
void ActSTG_Boss_01A::Pick(Chip* chip, const CharaGameDef* def, int32_t moves, int32_t moveState,
                           int32_t done) {
  BossWork& w = chip->WorkAs<BossWork>();
  if (w.Count >= moves) {
    chip->State = done;
    return;
  }
  const plat::Vec3 cam = FocusOf(m_PlayRecord);
  const float x0 = def->ParamFOr(5), x1 = def->ParamFOr(6);
  const float y0 = def->ParamFOr(7), y1 = def->ParamFOr(8);
  // The range in the data is relative to the focus: with the focus at x 3, a range of -2 to 13
  // becomes -5 to 10.
  const float left = x0 - cam.x, right = x1 - cam.x, top = y0 - cam.y, bottom = y1 - cam.y;
  const int32_t across = TruncToI32(right - left), high = TruncToI32(top - bottom);
  // A range under one unit holds no point to go to: the loop's moves are done.
  if (across == 0 || high == 0) {
    chip->State = done;
    return;
  }
  // The shift clears the top bit, so neither the cast nor the remainder is negative. Offsets are
  // whole units: a range 15 across from -2 gives x from -2 to 12.
  const int32_t rx = static_cast<int32_t>(Rand_U32() >> 1);
  w.TargetX = left + static_cast<float>(rx % across);
  const int32_t ry = static_cast<int32_t>(Rand_U32() >> 1);
  w.TargetY = bottom + static_cast<float>(ry % high);
  // The last move of a loop ends level with the ship.
  if (w.Count + 1 == moves) {
    // Replaces just the height, as the ship stands now, so the attack that closes the loop starts
    // near that height. Without a ship the random height stays.
    if (const Chip* p = FindChipByClassName(kShipClass)) w.TargetY = p->Y();
  }
  w.MoveLength = GetDistance3D({chip->X(), chip->Y(), 0.0f}, {w.TargetX, w.TargetY, 0.0f});
  const float diagonal = GetDistance3D({x0, y0, 0.0f}, {x1, y1, 0.0f});
  // A range of 15 by 14 has a diagonal of about 20.5, so moves of about 6.2 or less are drawn
  // again. The test also keeps MoveLength above 0, which MoveStep divides by, and its negated form
  // rejects NaN.
  if (!(w.MoveLength > 0.3f * diagonal)) return;  // too near: draw again next frame
  w.Phase = 0;
  const float phi = std::atan2(w.TargetY - chip->Y(), w.TargetX - chip->X());
  w.DirX = std::cos(phi);
  w.DirY = std::sin(phi);
  w.Speed = 0.0f;
  // MoveStep compares this with the current focus to shift the end point as the camera scrolls.
  w.PickCameraX = cam.x;
  w.PickCameraY = cam.y;
  w.MovingRight = w.DirX > 0.0f;
  w.MovingUp = w.DirY > 0.0f;
  // No share exceeds infinity, so the first MoveStep cannot take the move for an overshoot.
  w.LastShare = std::numeric_limits<float>::infinity();
  w.Count = Inc(w.Count);
  // On the very first move Phase and PrevPhase are both 0, so MoveStep sees no phase change and
  // would not reset this itself.
  chip->MotionStep = 0;
  chip->State = moveState;
}

// One frame of a move, steered by the share d of the way still to go. Phase 0 speeds up, 1
// cruises, 2 brakes, and 3 hands over to pickState for the next pick.
void ActSTG_Boss_01A::MoveStep(Chip* chip, const CharaGameDef* def, float v, float s,
                               int32_t pickState) {
  BossWork& w = chip->WorkAs<BossWork>();
  const plat::Vec3 cam = FocusOf(m_PlayRecord);
  // Target 5 picked with the focus at 10 becomes 3 once the focus is at 12, the same place on the
  // screen.
  const plat::Vec3 end{w.TargetX + w.PickCameraX - cam.x, w.TargetY + w.PickCameraY - cam.y, 0.0f};
  const float d = GetDistance3D({chip->X(), chip->Y(), 0.0f}, end) / w.MoveLength;
  // A growing share means a long frame carried the boss past the end point;
  // without a speed it never gets there. Either way the move ends here.
  if (d > w.LastShare || !(v > 0.0f)) {
    // Phase 3 reaches the default case below in this same frame.
    w.Speed = 0.0f;
    w.Phase = 3;
  }
  w.LastShare = d;
  // Restarts the motion sequence when a phase begins. A phase set inside the switch is noticed
  // here on the next frame.
  if (w.Phase != w.PrevPhase) {
    chip->MotionStep = 0;
    w.PrevPhase = w.Phase;
  }
  // Forward is leftward, the direction of the entry, so a move to the right plays the backward
  // list.
  const size_t fwd = w.MovingRight ? kBackward : kForward;
  switch (w.Phase) {
    case 0:
      // Reaches the top speed in about five frames, unless 30 percent of the way is covered first;
      // then the speed jumps to the top.
      w.Speed += 0.2f * v;
      if (w.Speed >= v) {
        w.Speed = v;
        w.Phase = 1;
      }
      if (d <= 0.7f) {
        w.Speed = v;
        w.Phase = 1;
      }
      PlayMotionThenLoop(chip, MotionOf(def, fwd, 0), MotionOf(def, fwd, 1));
      break;
    case 1:
      if (d <= 0.3f) w.Phase = 2;
      Loop(chip, MotionOf(def, fwd, 1));
      break;
    case 2:
      // Braking also takes about five frames. The move ends when the speed is gone, so the boss
      // may stop short of the end point.
      w.Speed -= 0.2f * v;
      if (w.Speed <= 0.0f) {
        w.Speed = 0.0f;
        w.Phase = 3;
      }
      if (d <= 0.001f) {
        w.Speed = 0.0f;
        w.Phase = 3;
      }
      PlayMotionThenLoop(chip, MotionOf(def, fwd, 2), MotionOf(def, kNeutral, 0));
      break;
    default:
      chip->MotionStep = 0;
      chip->State = pickState;
      break;
  }
  // Also runs in phase 3, where Speed is 0, so the boss stays put and just the tilt changes.
  Move(chip, w, s);
  const float limit = def->ParamFOr(10), step = def->ParamFOr(11);
  if (!TiltStepUsable(step)) {
    w.Tilt = 0.0f;
  } else if (w.MovingUp) {
    // The limit is checked before the step, so the tilt may pass it by less than one step: with
    // limit 30 and step 7 it goes 28, then 35, and stops. Rising tilts negative, other moves
    // positive.
    if (w.Tilt > -limit) w.Tilt -= step;
  } else if (w.Tilt < limit) {
    w.Tilt += step;
  }
  Tilted(chip, w.Tilt);
}

// Releases two funnels even if one is missing: Count 3 with 4 wanted ends at 5. Count rises
// whether or not CreateChip made a chip, so the release phase ends even with no funnel chara set.
// Returns false once enough are out.
bool ActSTG_Boss_01A::ReleasePair(Chip* chip, const CharaGameDef* def, int32_t c, int32_t wanted) {
  BossWork& w = chip->WorkAs<BossWork>();
  if (w.Count >= wanted) return false;
  const float x = chip->X(), y = chip->Y();
  CreateChip(c, chip, Translation(x + def->ParamFOr(1), y + def->ParamFOr(2), 0.0f));
  w.Count = Inc(w.Count);
  CreateChip(c, chip, Translation(x + def->ParamFOr(3), y + def->ParamFOr(4), 0.0f));
  w.Count = Inc(w.Count);
  return true;
}

// What tells the two forms' cycles apart: their first state (the second
// form's states are the first's 22 further on), the parameters that count
// and time them, and their sounds. The first form paces its funnel pairs
// by the speed-scaled timer, the second by frames.
struct FormCycle {
  int32_t head;
  size_t cycles, funnels, funnelChara, loops, moves, gap, moveSpeed;
  size_t releaseSound, pairSound;
  bool gapInFrames;
};
// Filled by position, so member order matters. In order: head 5, cycles I008, funnel maximum I003,
// funnel chara I002, loops I009, moves I005, gap I004, move speed F009, then sounds I034 and I035.
constexpr FormCycle kFirstFormCycle{5, 8, 3, 2, 9, 5, 4, 9, 34, 35, false};
constexpr FormCycle kSecondFormCycle{27, 10, 17, 16, 11, 19, 18, 17, 40, 41, true};

// One frame of the boss. The switch runs once, so a new state takes effect on the next call.
bool ActSTG_Boss_01A::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  const float s = m_FrameTimer->SpeedFactor();
  BossWork& w = chip->WorkAs<BossWork>();
  const int32_t entryFrames = def->ParamIOr(0);
  auto once = [&](size_t list, size_t i) { return PlayMotionOnce(chip, MotionOf(def, list, i)); };
  // Both forms run one cycle: funnel pairs released until enough are out,
  // then loops of moves, each loop ending in the form's attack.
  auto cycle = [&](const FormCycle& f) {
    // k counts from the form's first state: go(6), the head of the move loops, is 11 or 33, and
    // go(10) leaves the cycle for the attack at 15 or 37.
    auto go = [&](int32_t k) { chip->State = f.head + k; };
    switch (chip->State - f.head) {
      case 0:
        // In either form, using up the cycles sends the boss to its escape.
        if (w.CycleCount >= def->ParamIOr(f.cycles)) {
          chip->State = 43;
          break;
        }
        w.CycleCount = Inc(w.CycleCount);
        w.LoopCount = 0;
        // Count holds funnels during the release and is reused for moves in step 6 and for beams
        // in state 15.
        w.Count = CountChipByClassName(kFunnelClass);
        chip->MotionStep = 0;
        if (w.Count >= def->ParamIOr(f.funnels)) {
          go(6);
        } else {
          Play(def, f.releaseSound);
          go(1);
        }
        break;
      case 1:
        if (PlayMotionThenLoop(chip, MotionOf(def, kRelease, 0), MotionOf(def, kRelease, 1))) go(2);
        break;
      case 2: {
        const int32_t wanted = def->ParamIOr(f.funnels);
        if (ReleasePair(chip, def, def->ParamIOr(f.funnelChara, -1), wanted)) {
          if (f.gapInFrames) {
            chip->Counter = 0;
          } else {
            chip->Timer = 0;
          }
          Play(def, f.pairSound);
          // Waits for the gap while more funnels are wanted; otherwise plays the closing motion.
          go(w.Count < wanted ? 3 : 4);
        } else {
          go(4);
        }
        break;
      }
      case 3:
        if (f.gapInFrames) {
          if (chip->Counter > def->ParamIOr(f.gap)) go(2);
        } else {
          if (chip->Timer > float(def->ParamIOr(f.gap))) go(2);
          chip->Timer += s;
        }
        break;
      case 4:
        chip->MotionStep = 0;
        go(5);
        break;
      case 5:
        if (once(kRelease, 2)) go(6);
        break;
      case 6:
        // The attack returns to this step, so the test decides between another loop of moves and a
        // new cycle with funnels.
        if (w.LoopCount >= def->ParamIOr(f.loops)) {
          go(0);
          break;
        }
        w.LoopCount = Inc(w.LoopCount);
        Loop(chip, MotionOf(def, kNeutral, 0));
        w.Count = 0;
        go(7);
        break;
      case 7:
        Pick(chip, def, def->ParamIOr(f.moves), f.head + 8, f.head + 9);
        break;
      case 8:
        MoveStep(chip, def, def->ParamFOr(f.moveSpeed), s, f.head + 7);
        break;
      case 9:
        Loop(chip, MotionOf(def, kNeutral, 0));
        // The boss is brought level before the attack. The step is not scaled by the speed factor.
        if (Level(chip, w, def->ParamFOr(11))) go(10);
        break;
    }
  };
  switch (chip->State) {
    case 0:
      SetUp(chip);
      break;

    // ---- entry and wait ----
    case 1:
      // Here Count is the number of acceleration frames and Phase the frame after which braking
      // starts. With 60 frames and speed 0.5, Count is 18, Accel about 0.028 and Phase 42.
      w.Count = int32_t(0.3f * float(entryFrames));
      // An entry shorter than 4 frames has no acceleration frames: no speed.
      w.Accel = w.Count > 0 ? def->ParamFOr(0) / float(w.Count) : 0.0f;
      w.Phase = entryFrames - w.Count;
      w.Speed = 0;
      // cos gives -1, so the boss comes in leftward.
      w.DirX = std::cos(kPi);
      w.DirY = std::sin(kPi);
      chip->Counter = 0;
      chip->State = 2;
      break;
    case 2:
      if (chip->Counter <= w.Count) w.Speed += w.Accel;
      Move(chip, w, 1.0f);
      Loop(chip, MotionOf(def, kForward, 1));
      if (chip->Counter > w.Phase) {
        chip->MotionStep = 0;
        chip->State = 3;
      }
      break;
    case 3: {
      if (chip->Counter <= entryFrames) w.Speed -= w.Accel;
      Move(chip, w, 1.0f);
      const bool done =
          PlayMotionThenLoop(chip, MotionOf(def, kForward, 2), MotionOf(def, kNeutral, 0));
      // Both the stop motion and the entry time must be over, so a long motion stretches the
      // entry.
      if (done && chip->Counter > entryFrames) {
        chip->Timer = 0;
        chip->State = 4;
      }
      break;
    }
    case 4:
      // Tested before adding, on the speed-scaled timer, unlike the entry, which counts frames.
      if (chip->Timer > float(def->ParamIOr(1))) chip->State = 5;
      chip->Timer += s;
      break;

    // ---- first form: its cycle, then a beam volley ----
    case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 14:
      cycle(kFirstFormCycle);
      break;
    case 15:
      w.Count = 0;
      chip->MotionStep = 0;
      Play(def, 32);
      chip->State = 16;
      break;
    case 16:
      if (once(kBeam, 0)) {
        chip->MotionStep = 0;
        chip->State = 17;
      }
      break;
    case 17:
      // States 17 and 18 alternate, one beam and then one play of the firing motion, until I007
      // beams are out. With a count of 0 the closing motion follows at once.
      if (w.Count < def->ParamIOr(7)) {
        Play(def, 33);
        CreateChip(def->ParamIOr(6, -1), nullptr, chip->World);
        w.Count = Inc(w.Count);
        chip->State = 18;
      } else {
        chip->State = 19;
      }
      break;
    case 18:
      if (once(kBeam, 1)) {
        chip->MotionStep = 0;
        chip->State = 17;
      }
      break;
    case 19:
      if (once(kBeam, 2)) {
        chip->MotionStep = 0;
        // Back to the head of the move loops.
        chip->State = 11;
      }
      break;

    // ---- form change ----
    case 20:
      // Set by AfterAction in the middle of whatever the first form was doing, so a motion and a
      // tilt may be half finished; states 21 and 22 wind them down.
      chip->State = 21;
      break;
    case 21: {
      w.Phase = -1;
      chip->MotionStep = 0;
      const int32_t m = chip->MotionRequest;
      for (size_t l = kForward; l <= kRelease; ++l) {
        // If the running motion is the start or loop part of a move, beam or release list, that
        // list's third motion ends it. Phase carries this motion id into state 22, with -1 for
        // none. When lists share an id, the later list wins.
        if (m == MotionOf(def, l, 0) || m == MotionOf(def, l, 1)) w.Phase = MotionOf(def, l, 2);
      }
      w.StopDone = w.Phase < 0;
      w.LevelDone = w.Tilt == 0.0f;
      chip->State = w.StopDone && w.LevelDone ? 23 : 22;
      break;
    }
    case 22:
      // The closing motion and the levelling run side by side, and the state ends when both are
      // done.
      if (!w.StopDone && PlayMotionOnce(chip, w.Phase)) {
        chip->MotionStep = 0;
        w.StopDone = 1;
      }
      if (!w.LevelDone && Level(chip, w, def->ParamFOr(11))) w.LevelDone = 1;
      if (w.StopDone && w.LevelDone) chip->State = 23;
      break;
    case 23:
      Loop(chip, MotionOf(def, kNeutral, 0));
      chip->State = 24;
      break;
    case 24:
      // The second form uses the same counters as the first, so its cycles must start from 0.
      w.CycleCount = 0;
      w.LoopCount = 0;
      chip->State = 25;
      break;
    case 25:
      chip->Counter = 0;
      chip->MotionStep = 0;
      Loop(chip, def->ParamIOr(28, -1));
      chip->State = 26;
      break;
    case 26:
      if (chip->Counter > def->ParamIOr(27)) chip->State = 27;
      break;

    // ---- second form: its cycle, then the sabre dash ----
    case 27: case 28: case 29: case 30: case 31: case 32: case 33: case 34: case 35: case 36:
      cycle(kSecondFormCycle);
      break;
    case 37:
      w.Speed = 0;
      w.DirX = std::cos(kPi);
      w.DirY = std::sin(kPi);
      w.Phase = 0;
      chip->MotionStep = 0;
      Play(def, 36);
      chip->State = 38;
      break;
    case 38:
      // The dash starts its own motion sequence, so its start motion plays.
      if (once(kSabre, 0)) {
        Play(def, 37);
        chip->MotionStep = 0;
        chip->State = 39;
      }
      break;
    case 39: {
      // The dash is counted in frames, not scaled by the speed factor.
      const float top = def->ParamFOr(18);
      // Reaches the top speed in about 20 frames.
      SpeedUp(w, top, 0.05f * top);
      Move(chip, w, 1.0f);
      // Leaving the screen ends the dash whatever Phase is; the switch below still runs this
      // frame, and state 40 clears Phase.
      if (!m_PlayRecord->IsOnScreen(chip->X(), chip->Y(), 0.0f)) chip->State = 40;
      switch (w.Phase) {
        case 0: {
          PlayMotionThenLoop(chip, MotionOf(def, kSabre, 1), MotionOf(def, kSabre, 2));
          const Chip* p = FindChipByClassName(kShipClass);
          // Slashes once the ship is less than 8 units ahead on the left: with the boss at x 10, a
          // ship between 2 and 10. Height is not checked, and Phase lets it happen once per dash.
          if (p && chip->X() - 8.0f < p->X() && p->X() < chip->X()) {
            chip->MotionStep = 0;
            w.Phase = 1;
          }
          break;
        }
        case 1:
          if (once(kSabre, 3)) {
            chip->MotionStep = 0;
            w.Phase = 2;
          }
          break;
        default:
          Loop(chip, MotionOf(def, kSabre, 2));
          break;
      }
      break;
    }
    case 40: {
      w.Speed = 0;
      w.Phase = 0;
      const float x0 = def->ParamFOr(5);
      // Middle of the movement range: -2 to 13 gives 5.5.
      w.TargetX = x0 + (def->ParamFOr(6) - x0) * 0.5f;
      w.DirX = std::cos(0.0f);
      w.DirY = std::sin(0.0f);
      chip->MotionStep = 0;
      chip->State = 41;
      break;
    }
    case 41: {
      const float top = def->ParamFOr(19);
      SpeedUp(w, top, 8.0f * top);
      Move(chip, w, s);
      PlayMotionThenLoop(chip, MotionOf(def, kSabre, 4), MotionOf(def, kBackward, 1));
      // Ends the rightward return one unit before that middle, shifted by the focus: past x 4.5
      // with the focus at 0. The height stays that of the dash.
      if (chip->X() > (w.TargetX - 1.0f) - FocusOf(m_PlayRecord).x) {
        chip->MotionStep = 0;
        chip->State = 42;
      }
      break;
    }
    case 42:
      if (once(kBackward, 2)) {
        chip->MotionStep = 0;
        chip->State = 33;
      }
      break;

    // ---- the two endings ----
    case 43:
      w.Speed = 0;
      w.DirX = std::cos(0.0f);
      w.DirY = std::sin(0.0f);
      chip->MotionStep = 0;
      // An escape from the first form is given the same empty gauge and form number as one from
      // the second.
      chip->HitPoints = 0;
      chip->BossForm = 2;
      CreateChip(def->ParamIOr(26, -1), nullptr, chip->World);
      // 0 marks the escape, 1 the destruction in state 45. The escape adds no kill score.
      m_PlayRecord->AltEnding = 0;
      chip->State = 44;
      break;
    // Has no way to another state: the boss keeps flying right while AfterAction calls
    // CullOffField.
    case 44: {
      const float top = def->ParamFOr(16);
      SpeedUp(w, top, 0.2f * top);
      Move(chip, w, s);
      PlayMotionThenLoop(chip, MotionOf(def, kBackward, 0), MotionOf(def, kBackward, 1));
      break;
    }
    case 45:
      CreateChip(def->ParamIOr(21, -1), nullptr, chip->World);
      CreateChip(def->ParamIOr(25, -1), nullptr, chip->World);
      Play(def, 39);
      m_PlayRecord->AltEnding = 1;
      m_PlayRecord->AddKillScore(def->GameInt[kScoreSlot]);
      // Clearing Alive goes with the one-time effects, sound and score above; the state is not
      // changed again.
      chip->Alive = 0;
      break;
    default:
      break;  // a state no data can set: hold
  }
  // Counts calls, not scaled time. A state that sets 0 leaves 1 for the next frame, so a test for
  // more than 60 first passes 61 frames later.
  ++chip->Counter;
  // After the switch, so a motion requested this frame is stepped this frame.
  StepMotion(chip);
  return true;
}

bool ActSTG_Boss_01A::AfterAction(Chip* chip) {
  if (!DefOf(chip)) return false;
  if (NoDamageState(chip->State)) {
    // No damage, so no hit flash: a boss hit just before it escapes would
    // otherwise fly off in the flash colour.
    for (float& c : chip->Colour) c = 1.0f;
    Chip* h = FindHitChipOnBone(chip, chip->WorkAs<BossWork>().HitBone);
    // With no hit, h is null and so is hd. Non-piercing chips are used up here without harming the
    // boss.
    const CharaGameDef* hd = DefOf(h);
    if (hd && !hd->GameFlag[kPiercingFlag]) h->Alive = 0;
  } else {
    static constexpr float kFlash[4] = {3.0f, 0.0f, 0.0f, 1.0f};
    if (CheckDamage(chip, kFlash)) {
      // Points beyond the first gauge are not carried over: the second form starts with the full
      // BossGaugeB. In the second form an empty gauge means destruction.
      if (chip->BossForm == 1) {
        chip->HitPoints = chip->BossGaugeB;
        chip->State = 20;
        chip->BossForm = 2;
      } else {
        chip->State = 45;
      }
    }
  }
  CullOffField(chip);
  return true;
}
