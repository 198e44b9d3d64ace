#include "actors/boss.h"

#include <cmath>

#include "framework/frame_timer.h"
#include "game/play_record.h"
#include "graphics/chara.h"
#include "graphics/chara_game_def.h"
#include "sound/sound_table.h"
#include "stage/act_services.h"
#include "stage/chip.h"
#include "stage/runtime_deps.h"
#include "stage/stg_math.h"

namespace {
constexpr float kPi = 3.14159274f;
constexpr const char* kHitBoneName = "robo02Ajoint0201_HITB";
constexpr int kPiercingFlag = 11;
constexpr int kAttackPowerSlot = 3;
constexpr int kScoreSlot = 4;

const CharaGameDef* DefOf(const Chip* chip) { return chip ? CharaDef(chip->GetChara()) : nullptr; }

// Element i of list Annn, -1 (nothing) when the list is shorter.
int32_t MotionOf(const CharaGameDef* def, size_t list, size_t i) {
  if (list >= def->ParamA.size()) return -1;
  const std::vector<int32_t>& a = def->ParamA[list];
  return i < a.size() ? a[i] : -1;
}

void Loop(Chip* chip, int32_t m) {
  chip->MotionRequest = m;
  chip->MotionLoops = -1;
}

plat::Matrix Translation(float x, float y, float z) {
  plat::Matrix m;
  plat::MatrixTranslation(&m, x, y, z);
  return m;
}

void Move(Chip* chip, const BossWork& w, float scale) {
  chip->World.m[3][0] += w.DirX * w.Speed * scale;
  chip->World.m[3][1] += w.DirY * w.Speed * scale;
}

// One frame of levelling the tilt; true once it is level.
bool Level(Chip* chip, BossWork& w, float step) {
  if (w.Tilt != 0.0f) w.Tilt += w.Tilt > 0.0f ? -step : step;
  const bool done = -step < w.Tilt && w.Tilt < step;
  if (done) w.Tilt = 0.0f;
  const float a[3] = {0.0f, w.Tilt * kPi / 180.0f, 0.0f};
  MakeWorldMatrix(&chip->World, a, nullptr, &chip->World);
  return done;
}

bool NoDamageState(int32_t s) { return (s >= 1 && s <= 4) || (s >= 43 && s <= 45); }
}  // namespace

ActSTG_Boss_01A::ActSTG_Boss_01A() { BuildDesc(); }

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

void ActSTG_Boss_01A::SetUp(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  BossWork& w = chip->WorkAs<BossWork>();
  w = BossWork{};
  const float f = m_PlayRecord->BossLifeFactor();
  // Through double and held in range so that data cannot overflow the cast.
  auto gauge = [f](int32_t hp) {
    const double v = std::trunc(double(hp) * double(f));
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (!(v < 2147483647.0)) return INT32_MAX;
    return int32_t(v);
  };
  chip->BossGaugeA = gauge(def->ParamIOr(12));
  chip->BossGaugeB = gauge(def->ParamIOr(15));
  chip->HitPoints = chip->BossGaugeA;
  w.HitBone = chip->GetChara()->GetBoneIndex(kHitBoneName);
  chip->BossForm = 1;
  chip->LastAttacker = 0;
  const FieldRect& r = m_PlayRecord->InnerField;
  const plat::Matrix m = Translation(r.left + (r.right - r.left) * 0.5f,
                                     r.bottom + (r.top - r.bottom) * 0.5f, 0.0f);
  CreateChip(def->ParamIOr(22, -1), chip, m);
  CreateChip(def->ParamIOr(23, -1), nullptr, m);
  chip->State = 1;
}

bool ActSTG_Boss_01A::CheckDamage(Chip* chip, const float colour[4]) {
  BossWork& w = chip->WorkAs<BossWork>();
  Chip* h = FindHitChipOnBone(chip, w.HitBone);
  if (!h) {
    for (float& c : chip->Colour) c = 1.0f;
    return false;
  }
  const CharaGameDef* hd = DefOf(h);
  if (!hd) return false;
  if (!hd->GameFlag[kPiercingFlag]) h->Alive = 0;
  if (h->Serial == chip->LastAttacker) return false;
  const int32_t a = hd->GameInt[kAttackPowerSlot];
  if (a == 0) return false;
  chip->HitPoints = SaturatingSub(chip->HitPoints, a);
  chip->LastAttacker = h->Serial;
  if (chip->HitPoints <= 0) return true;
  for (int i = 0; i < 4; ++i) chip->Colour[i] = colour[i];
  if (m_SoundTable) m_SoundTable->Play(DefOf(chip)->ParamIOr(38, -1));
  return false;
}

bool ActSTG_Boss_01A::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  const float s = m_FrameTimer->SpeedFactor();
  BossWork& w = chip->WorkAs<BossWork>();
  const int32_t entryFrames = def->ParamIOr(0);
  switch (chip->State) {
    case 0:
      SetUp(chip);
      break;
    case 1:
      w.Count = int32_t(0.3f * float(entryFrames));
      // An entry shorter than 4 frames has no acceleration frames: no speed.
      w.Accel = w.Count > 0 ? def->ParamFOr(0) / float(w.Count) : 0.0f;
      w.Phase = entryFrames - w.Count;
      w.Speed = 0;
      w.DirX = std::cos(kPi);
      w.DirY = std::sin(kPi);
      chip->Counter = 0;
      chip->State = 2;
      break;
    case 2:
      if (chip->Counter <= w.Count) w.Speed += w.Accel;
      Move(chip, w, 1.0f);
      Loop(chip, MotionOf(def, 1, 1));
      if (chip->Counter > w.Phase) {
        chip->MotionStep = 0;
        chip->State = 3;
      }
      break;
    case 3: {
      if (chip->Counter <= entryFrames) w.Speed -= w.Accel;
      Move(chip, w, 1.0f);
      const bool done = PlayMotionThenLoop(chip, MotionOf(def, 1, 2), MotionOf(def, 0, 0));
      if (done && chip->Counter > entryFrames) {
        chip->Timer = 0;
        chip->State = 4;
      }
      break;
    }
    case 4:
      if (chip->Timer > float(def->ParamIOr(1))) chip->State = 5;
      chip->Timer += s;
      break;
    case 20:
      chip->State = 21;
      break;
    case 21: {
      w.Phase = -1;
      chip->MotionStep = 0;
      const int32_t m = chip->MotionRequest;
      for (size_t l = 1; l <= 4; ++l) {
        if (m == MotionOf(def, l, 0) || m == MotionOf(def, l, 1)) w.Phase = MotionOf(def, l, 2);
      }
      w.StopDone = w.Phase < 0;
      w.LevelDone = w.Tilt == 0.0f;
      chip->State = w.StopDone && w.LevelDone ? 23 : 22;
      break;
    }
    case 22:
      if (!w.StopDone && PlayMotionOnce(chip, w.Phase)) {
        chip->MotionStep = 0;
        w.StopDone = 1;
      }
      if (!w.LevelDone && Level(chip, w, def->ParamFOr(11))) w.LevelDone = 1;
      if (w.StopDone && w.LevelDone) chip->State = 23;
      break;
    case 23:
      Loop(chip, MotionOf(def, 0, 0));
      chip->State = 24;
      break;
    case 24:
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
    case 43:
      w.Speed = 0;
      w.DirX = std::cos(0.0f);
      w.DirY = std::sin(0.0f);
      chip->MotionStep = 0;
      chip->HitPoints = 0;
      chip->BossForm = 2;
      CreateChip(def->ParamIOr(26, -1), nullptr, chip->World);
      m_PlayRecord->AltEnding = 0;
      chip->State = 44;
      break;
    case 44: {
      const float top = def->ParamFOr(16);
      if (w.Speed >= top) {
        w.Speed = top;
      } else {
        w.Speed += 0.2f * top;
      }
      Move(chip, w, s);
      PlayMotionThenLoop(chip, MotionOf(def, 2, 0), MotionOf(def, 2, 1));
      break;
    }
    case 45:
      CreateChip(def->ParamIOr(21, -1), nullptr, chip->World);
      CreateChip(def->ParamIOr(25, -1), nullptr, chip->World);
      if (m_SoundTable) m_SoundTable->Play(def->ParamIOr(39, -1));
      m_PlayRecord->AltEnding = 1;
      m_PlayRecord->AddKillScore(def->GameInt[kScoreSlot]);
      chip->Alive = 0;
      break;
    default:
      break;  // attack states: not built yet, the boss holds
  }
  ++chip->Counter;
  StepMotion(chip);
  return true;
}

bool ActSTG_Boss_01A::AfterAction(Chip* chip) {
  if (!DefOf(chip)) return false;
  if (NoDamageState(chip->State)) {
    Chip* h = FindHitChipOnBone(chip, chip->WorkAs<BossWork>().HitBone);
    const CharaGameDef* hd = DefOf(h);
    if (hd && !hd->GameFlag[kPiercingFlag]) h->Alive = 0;
  } else {
    static constexpr float kFlash[4] = {3.0f, 0.0f, 0.0f, 1.0f};
    if (CheckDamage(chip, kFlash)) {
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
