/*
 * Implements the command actors: chips that move, rotate, scroll, create other chips, play
 * motions, draw a fading sprite, control sound or end the scene. Apart from the do-nothing class,
 * an Action reads its parameters from the chip's definition and returns false when there is none.
 * Commands that last several frames use State 0 as a set-up call and keep their progress in the
 * chip, since the parameters are read afresh on each call. A finished command clears Alive.
 * Motions are stepped once per frame, in AfterAction for move and rotate and in Action for the two
 * motion commands.
 */
#include "actors/commands.h"

#include <cmath>

#include "game/play_record.h"
#include "graphics/chara_game_def.h"
#include "graphics/sprite_mgr.h"
#include "platform/clock.h"
#include "sound/sound_mgr.h"
#include "sound/sound_table.h"
#include "stage/chip.h"
#include "stage/runtime_deps.h"

namespace {
constexpr float kDegToRad = 3.1415927f / 180.0f;

// The chip's game definition; null for no chip or an empty chara slot.
const CharaGameDef* DefOf(const Chip* chip) { return chip ? CharaDef(chip->GetChara()) : nullptr; }

// Frame amounts are multiplied by this factor, so a command slows down and speeds up with the
// game.
float Speed(const GameAct_Base* act) { return SpeedFactorOf(act->m_FrameTimer); }

// Identity rotation and scale at a position.
plat::Matrix At(float x, float y, float z) {
  plat::Matrix m;
  plat::MatrixTranslation(&m, x, y, z);
  return m;
}

// Starts the endless motion of a move or rotate chip.
void StartEndlessMotion(Chip* chip, const CharaGameDef* def) {
  // Parameter 11 holds the motion for both users of this helper, and -1 plays means endless.
  chip->MotionCurrent = -1;
  chip->MotionStep = 0;
  chip->MotionRequest = def->ParamIOr(11, -1);
  chip->MotionLoops = -1;
}

// Both motion commands: the motion and its plays, resolved afresh next step.
void StartCommandMotion(Chip* chip, const CharaGameDef* def) {
  chip->MotionRequest = def->ParamIOr(0, -1);
  chip->MotionCurrent = -1;
  // An unset play count falls back to -1, which is endless.
  chip->MotionLoops = def->ParamIOr(1, -1);
}
}  // namespace

// Returns true, like a phase that ran normally; used where a command has no work to do.
bool ActDoNothing(Chip* chip) { return true; }

// Drops the result of StepMotion, so the end of a motion does not end a chip that moves or
// rotates.
bool ActMotionStep(GameAct_Base* act, Chip* chip) {
  act->StepMotion(chip);
  return true;
}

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

// The first call just starts the motion; movement begins with the second and goes on without an
// end of its own.
bool ActCom_Move::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  if (chip->State == 0) {
    StartEndlessMotion(chip, def);
    chip->State = 1;
    return true;
  }
  // World axes, whatever the chip's orientation.
  const float s = Speed(this);
  // The parameters are units per frame at factor 1: 0.5 at a factor of 0.5 moves the chip by 0.25.
  chip->World.m[3][0] += def->ParamFOr(0) * s;
  chip->World.m[3][1] += def->ParamFOr(1) * s;
  chip->World.m[3][2] += def->ParamFOr(2) * s;
  return true;
}

bool ActCom_Move::AfterAction(Chip* chip) { return ActMotionStep(this, chip); }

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

// Turns the chip a little further on each call after the first, by multiplying a small rotation
// into World.
bool ActCom_Rotate::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  if (chip->State == 0) {
    StartEndlessMotion(chip, def);
    chip->State = 1;
    return true;
  }
  const float s = Speed(this);
  plat::Quat q;
  // F000 is yaw, F001 pitch and F002 roll, in degrees per frame. A yaw of 90 at factor 0.5 is 45
  // degrees, about 0.785 radians.
  plat::QuaternionRotationYawPitchRoll(&q, def->ParamFOr(0) * s * kDegToRad,
                                       def->ParamFOr(1) * s * kDegToRad,
                                       def->ParamFOr(2) * s * kDegToRad);
  plat::Matrix r;
  plat::MatrixRotationQuaternion(&r, &q);
  // Rotation first: the chip turns about its own origin and axes.
  plat::MatrixMultiply(&chip->World, &r, &chip->World);
  return true;
}

bool ActCom_Rotate::AfterAction(Chip* chip) { return ActMotionStep(this, chip); }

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

bool ActCom_Scroll::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  // Replaces the velocity in the play record instead of adding to it. The record is not the chip's
  // own, so the new value outlives the chip, which ends in this same call.
  m_PlayRecord->ScrollVelocity = {def->ParamFOr(0), def->ParamFOr(1), def->ParamFOr(2)};
  chip->Alive = 0;
  return true;
}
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

// Creates count chips, all in one call when the interval is 0, otherwise one at a time with the
// clock in between. The first call just clears the clock and the counter.
bool ActCom_Create_00::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  Create00Work& w = chip->WorkAs<Create00Work>();
  const int32_t chara = def->ParamIOr(0, -1);
  const int32_t interval = def->ParamIOr(1);
  const int32_t count = def->ParamIOr(2);
  if (chip->State == 0) {
    w.CreatedCount = 0;
    w.IntervalClock = 0.0f;
    chip->State = 1;
    return true;
  }
  if (interval == 0) {
    // Burst. Once a creation makes nothing (chara -1, no such slot) the rest
    // would make nothing either.
    const int32_t n = CreationCount(chip, chara, count);
    for (int32_t i = 0; i < n; ++i) {
      // Burst chips get no parent, while those made at intervals below are given this chip.
      if (!CreateChip(chara, nullptr, chip->World)) break;
    }
    chip->Alive = 0;
    return true;
  }
  // The clock has to pass the interval before the next call creates. With interval 5 at factor 1
  // it reaches 6 on the sixth call, and the seventh creates.
  if (w.IntervalClock <= static_cast<float>(interval)) {
    w.IntervalClock += Speed(this);
  } else if (chip->Parent) {
    // A child of a moving actor fires from its place, and stops with it.
    if (Chip* parent = ParentInDrawList(chip)) {
      // Placed at the parent's current matrix, not this chip's, but still created with this chip
      // as its parent. The parent is looked up again each time because it may have gone since the
      // last creation.
      CreateChip(chara, chip, parent->World);
    } else {
      chip->Alive = 0;
    }
    // The part of the clock beyond the interval is dropped, not carried into the next wait.
    w.IntervalClock = 0.0f;
    ++w.CreatedCount;
  } else {
    CreateChip(chara, chip, chip->World);
    w.IntervalClock = 0.0f;
    ++w.CreatedCount;
  }
  // Also ends the command when count is 0 or less: with a positive interval that happens on the
  // first call after set-up, before anything is created.
  if (w.CreatedCount >= count) chip->Alive = 0;
  return true;
}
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

// Does its work in a single call and then ends; there is no set-up call.
bool ActCom_Create_01::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  if (chip->State != 0) return true;
  for (int32_t g = 0; g < 5; ++g) {
    // Slot g reads Ig for the chara and F(3g) to F(3g+2) for the offset: g = 2 uses I002 with
    // F006, F007 and F008.
    const int32_t chara = def->ParamIOr(static_cast<size_t>(g), -1);
    // An unset slot is skipped without ending the loop, so gaps between used slots are allowed.
    if (chara < 0) continue;
    const size_t f = static_cast<size_t>(3 * g);
    // Position only: the command's orientation and scale are not taken.
    CreateChip(chara, nullptr,
               At(chip->X() + def->ParamFOr(f), chip->Y() + def->ParamFOr(f + 1),
                  chip->Z() + def->ParamFOr(f + 2)));
  }
  chip->Alive = 0;
  return true;
}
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

// Waits for a delay in milliseconds, creates one chip at this chip's matrix as it is by then, and
// ends.
bool ActCom_Create_02::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  Create02Work& w = chip->WorkAs<Create02Work>();
  if (chip->State == 0) {
    w.StartTime = plat::TimeGetTime();
    chip->State = 1;
    return true;
  }
  // Real time: not scaled, and it runs on while the game is paused.
  const uint32_t elapsed = plat::TimeGetTime() - w.StartTime;
  // The unsigned difference stays right when the millisecond clock wraps: start 4294967290 and now
  // 10 give 16. A delay of -1 casts to the largest uint32_t, which elapsed cannot exceed, so
  // nothing is created.
  if (elapsed > static_cast<uint32_t>(def->ParamIOr(1))) {
    CreateChip(def->ParamIOr(0, -1), chip, chip->World);
    chip->Alive = 0;
    return false;
  }
  return true;
}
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

// Steps the motion here and not in AfterAction; doing both would advance it twice per frame.
bool ActCom_MotionTest::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  if (chip->State == 0) {
    StartCommandMotion(chip, def);
    chip->State = 1;
    return true;
  }
  // Stays after its plays, on the last frame.
  StepMotion(chip);
  return true;
}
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

// Like the motion test, but the chip ends with its last play.
bool ActCom_MotionEffect::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  if (chip->State == 0) {
    StartCommandMotion(chip, def);
    chip->State = 1;
    return true;
  }
  // True once the plays had run out before this step; I002 is not read.
  if (StepMotion(chip)) chip->Alive = 0;
  return true;
}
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

// Fades a sprite in, holds it and fades it out: State 1 raises Alpha, 2 waits on Timer, 3 lowers
// Alpha and 4 ends the chip. Both times are in frames at speed factor 1.
bool ActCom_SpriteDraw_00::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  SpriteDrawWork& w = chip->WorkAs<SpriteDrawWork>();
  const int32_t fade = def->ParamIOr(10);
  const int32_t hold = def->ParamIOr(11);
  const float s = Speed(this);
  switch (chip->State) {
    case 0:
      chip->Timer = 0.0f;
      // A fade of 0 or less skips both fades and avoids the division below; the sprite shows at
      // full alpha at once.
      if (fade <= 0) {
        w.Alpha = 255.0f;
        w.AlphaStep = 0.0f;
        chip->State = 2;
      } else {
        w.Alpha = 0.0f;
        // A fade of 60 gives 4.25 per frame.
        w.AlphaStep = 255.0f / static_cast<float>(fade);
        chip->State = 1;
      }
      break;
    case 1:
      w.Alpha += w.AlphaStep * s;
      // Strictly above, so landing exactly on 255 costs one more frame: at 4.25 per step the 60th
      // step gives 255 and the 61st moves on.
      if (w.Alpha > 255.0f) {
        w.Alpha = 255.0f;
        chip->State = 2;
      }
      break;
    case 2:
      if (chip->Timer < static_cast<float>(hold)) {
        chip->Timer += s;
      } else {
        // A zero step marks the case without fades, so the hold goes straight to the end.
        chip->State = w.AlphaStep > 0.0f ? 3 : 4;
      }
      break;
    case 3:
      w.Alpha -= w.AlphaStep * s;
      if (w.Alpha <= 0.0f) {
        w.Alpha = 0.0f;
        chip->State = 4;
      }
      break;
    default:
      chip->Alive = 0;
      break;
  }
  // Drawn in every call, the first and the last included.
  if (m_SpriteMgr) {
    // Alpha is cut to a whole number and goes into the top byte above white: 127.5 becomes 127,
    // giving 0x7FFFFFFF.
    const uint32_t alpha = static_cast<uint32_t>(static_cast<int32_t>(w.Alpha)) & 0xFFu;
    m_SpriteMgr->AddReqSprite(def->ParamIOr(0, -1), 0.0f, 0.0f, 0.0f, (alpha << 24) | 0xFFFFFFu,
                              0.0f, 1.0f, 1.0f);
  }
  return true;
}
bool ActCom_SpriteDraw_00::AfterAction(Chip* chip) { return ActDoNothing(chip); }

// The table is fetched once, when the class object is built, and serves the chips that use this
// class.
ActCom_SoundPlay::ActCom_SoundPlay() : m_SoundTable(GetSoundTable()) { BuildDesc(); }

void ActCom_SoundPlay::MakeParamList() {
  SetParamList("サウンド再生",
               {
                   {"I000", "サウンドID", "-1"},
               },
               "サウンドIDは、サウンド設定から取得");
}

bool ActCom_SoundPlay::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  // Without a table nothing plays, but the chip still ends.
  if (m_SoundTable) m_SoundTable->Play(def->ParamIOr(0, -1));
  chip->Alive = 0;
  return true;
}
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

// Picks the track to stop: track t when it exists and is active, otherwise the first active track
// playing definition d, or -1. A given but inactive track therefore falls back to the sound id.
int32_t FindSoundTrack(const ActCom_SoundStop* act, int32_t t, int32_t d) {
  DS8_CSoundMgr* mgr = act ? act->m_SoundMgr : nullptr;
  if (!mgr) return -1;
  const int32_t tracks = mgr->GetTrackCount();
  // Checked against both the fixed array size and the manager's present count, which may differ.
  if (t >= 0 && t < DS8_CSoundMgr::kTrackCount && t < tracks) {
    const DS8_CSoundTrack* track = mgr->GetTrack(t);
    if (track && track->IsActive()) return t;
  }
  const SoundDef* want = act->m_SoundTable ? act->m_SoundTable->GetDef(d) : nullptr;
  if (!want) return -1;
  // Tracks are matched by the address of their definition, not by its contents.
  for (int32_t i = 0; i < tracks && i < DS8_CSoundMgr::kTrackCount; ++i) {
    const DS8_CSoundTrack* track = mgr->GetTrack(i);
    if (track && track->IsActive() && track->GetDefinition() == want) return i;
  }
  return -1;
}

// State 0 finds the track, 1 fades it, 2 asks it to stop and 3 ends the chip. Without a matching
// track it goes from 0 to 3.
bool ActCom_SoundStop::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  SoundStopWork& w = chip->WorkAs<SoundStopWork>();
  DS8_CSoundTrack* track = nullptr;
  if (chip->State == 1 || chip->State == 2) {
    // The work area keeps an index, so the track is fetched again on each call. States 1 and 2
    // below use the pointer unchecked and depend on this test.
    track = m_SoundMgr ? m_SoundMgr->GetTrack(w.Track) : nullptr;
    // The manager's tracks went away (shut-down): nothing left to fade.
    if (!track) chip->State = 3;
  }
  switch (chip->State) {
    case 0:
      // Argument order is track first, then sound: I001, then I000.
      w.Track = FindSoundTrack(this, def->ParamIOr(1, -1), def->ParamIOr(0, -1));
      if (w.Track < 0) {
        chip->State = 3;
      } else {
        // The manager and the track are non-null here, because FindSoundTrack returns 0 or more
        // just for an active track it has looked at.
        w.StartVolume = m_SoundMgr->GetTrack(w.Track)->GetVolume();
        w.StartTime = plat::TimeGetTime();
        chip->State = 1;
      }
      break;
    case 1: {
      // Linear in real time, on the track's own volume.
      const int32_t elapsed = static_cast<int32_t>(plat::TimeGetTime() - w.StartTime);
      const int32_t fade = def->ParamIOr(2);
      // Strictly greater, so with a fade of 0 the volume is first set to 0, and the stop follows
      // once the clock has moved on a millisecond.
      if (elapsed > fade) {
        chip->State = 2;
        break;
      }
      int32_t volume = 0;
      if (fade != 0) {
        const double start = w.StartVolume;
        // Start 8000, fade 1000 and elapsed 250 cut 2000 and leave 6000. Doubles keep the product
        // from overflowing an int, and the result is held within 0 to 10000.
        const double cut = std::trunc(start * elapsed / fade);
        const double v = start - cut;
        volume = v < 0.0 ? 0 : v > 10000.0 ? 10000 : static_cast<int32_t>(v);
      }
      track->SetVolume(volume);
      break;
    }
    case 2:
      // A track that has gone idle by itself during the fade is not asked to stop.
      if (track->GetState() != DS8_CSoundTrack::kIdle) track->RequestStop();
      chip->State = 3;
      break;
    default:
      chip->Alive = 0;
      break;
  }
  return true;
}
bool ActCom_SoundStop::AfterAction(Chip* chip) { return ActDoNothing(chip); }

ActCom_SceneEnd::ActCom_SceneEnd() { BuildDesc(); }

void ActCom_SceneEnd::MakeParamList() {
  SetParamList("シーン終了フラグ", {}, "なし");
}

bool ActCom_SceneEnd::Action(Chip* chip) {
  if (!DefOf(chip)) return false;
  // The request is left on the chip, which ends in the same call, so it has to be read before the
  // chip is discarded.
  chip->SceneEndRequest = 1;
  chip->Alive = 0;
  return true;
}
bool ActCom_SceneEnd::AfterAction(Chip* chip) { return ActDoNothing(chip); }
