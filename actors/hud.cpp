/*
 * Queues the sprites of the player's panel, the boss gauge and the warning banner, afresh on each
 * Action call. Sprite ids, spacings and rates are the parameters named in MakeParamList, read back
 * by number through the definition of the chip's chara. The player's panel keeps no state and
 * shows what the shared play record holds. The other two step through chip->State with their
 * numbers in the chip's work area, so state 0 has to run first to set them up, and they end by
 * clearing chip->Alive. Without a sprite manager these two draw nothing but their states still
 * advance.
 */
#include "actors/hud.h"

#include <algorithm>
#include <cstdint>

#include "actors/commands.h"
#include "game/play_record.h"
#include "graphics/chara_game_def.h"
#include "graphics/sprite_mgr.h"
#include "stage/chip.h"
#include "stage/runtime_deps.h"

namespace {
// Folds a null chip and a missing definition into one null result, so an Action can test once and
// return before it touches the chip.
const CharaGameDef* DefOf(const Chip* chip) { return chip ? CharaDef(chip->GetChara()) : nullptr; }

// A sprite at its place in its document.
void Draw(DX9_CSpriteMgr* mgr, int32_t id, uint32_t colour = 0xFFFFFFFFu, float scaleX = 1.0f) {
  // Only the horizontal scale is open to callers: the boss gauges pass their fill here and so
  // change in width alone.
  mgr->AddReqSprite(id, 0.0f, 0.0f, 0.0f, colour, 0.0f, scaleX, 1.0f);
}

uint32_t AlphaWhite(int32_t alpha) {
  // Alpha goes in the top byte above full white, so 128 gives 0x80FFFFFF. Without the clamp 256
  // would be shifted out of the word and turn fully transparent.
  return (static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24) | 0xFFFFFFu;
}

// trunc(rate x s) as the banner's fade step, saturated to the int range (a
// rate from data times the speed factor may not fit).
int32_t FadeStep(int32_t rate, float s) {
  const float v = static_cast<float>(rate) * s;
  // NaN has to go first: both range tests are false for it, and casting it to an integer is
  // undefined.
  if (v != v) return 0;
  // As a float this limit is 2147483648, the first value that does not fit, hence >= and not >.
  if (v >= 2147483647.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

int32_t AddSaturated(int32_t a, int32_t b) {
  // The sum is made in 64 bits, so it cannot overflow before it is limited.
  const int64_t v = int64_t(a) + b;
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

// Share of a full gauge; an empty one when the full amount is none.
float GaugeRatio(int32_t points, int32_t full) {
  // Divides as floats: 30 of 120 gives 0.25, where an integer division would give 0.
  return full > 0 ? static_cast<float>(points) / static_cast<float>(full) : 0.0f;
}

constexpr int32_t kShieldSprites = 5;
constexpr int32_t kWeapons = 5;
constexpr int32_t kBannerRows = 3;
}  // namespace

ActSTG_SpriteDraw_00::ActSTG_SpriteDraw_00() { BuildDesc(); }

// The number in a key is the index Action reads with: I014 is ParamIOr(14) and A001 is ParamA[1].
// Rows may change order freely, but a renumbered key needs the same change in Action.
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

// A missing definition returns false, while a missing sprite manager or play record just means a
// call without drawing and returns true.
bool ActSTG_SpriteDraw_00::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  if (!m_SpriteMgr || !m_PlayRecord) return true;
  const PlayRecord& rec = *m_PlayRecord;
  auto id = [def](size_t n) { return def->ParamIOr(n, -1); };
  Draw(m_SpriteMgr, id(0));
  Draw(m_SpriteMgr, rec.SpeedMode != 0 ? id(2) : id(1));
  Draw(m_SpriteMgr, id(3));
  const std::vector<int32_t>& gauge = def->ParamA[1];
  // One sprite per shield point, limited by the cap and by the ids in the list: with eight ids,
  // shield 3 draws the first three and shield 9 draws five. A negative shield draws none, as the
  // loop does not start.
  const int32_t points = std::min({rec.Shield, kShieldSprites, static_cast<int32_t>(gauge.size())});
  for (int32_t i = 0; i < points; ++i) Draw(m_SpriteMgr, gauge[size_t(i)]);
  // A number font that is not set would draw the glyphs as sprites 0..10.
  if (id(14) >= 0) m_SpriteMgr->AddReqNumber(rec.Score, id(14), 0.0f, 0.0f, 0.0f);
  // The clamp keeps the number to one digit.
  if (id(16) >= 0) m_SpriteMgr->AddReqNumber(std::clamp(rec.Lives, 0, 9), id(16), 0.0f, 0.0f, 0.0f);
  for (int32_t w = 0; w < kWeapons; ++w) {
    // Each weapon owns a pair of ids from I004 on, the second for the selected state: weapon 2
    // uses I008, or I009 while it is selected.
    const size_t first = size_t(4 + 2 * w);
    Draw(m_SpriteMgr, rec.Weapon == w ? id(first + 1) : id(first));
  }
  return true;
}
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

// The frame fades in (1), gauge 0 and then gauge 1 fill up (2, 3), the gauges follow the boss's
// hit points (4, 5), the frame fades out (6) and the chip ends (7). The fades and fills draw first
// and then step, so a new value shows on the next call.
bool ActSTG_SpriteDraw_Boss_01::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  BossGaugeWork& w = chip->WorkAs<BossGaugeWork>();
  const int32_t frame = def->ParamIOr(0, -1);
  const int32_t gauge0 = def->ParamIOr(1, -1);
  const int32_t gauge1 = def->ParamIOr(2, -1);
  const float s = SpeedFactorOf(m_FrameTimer);
  DX9_CSpriteMgr* sp = m_SpriteMgr;
  auto drawFrame = [&] {
    if (sp) Draw(sp, frame, AlphaWhite(static_cast<int32_t>(w.FrameAlpha)));
  };
  auto drawGauge = [&](int32_t id, float scale) {
    if (sp) Draw(sp, id, 0xFFFFFFFFu, scale);
  };
  // The boss is read only while it is in this frame's list; a boss that is
  // gone leaves nothing to show, and the gauge fades away.
  const Chip* boss = chip->State == 4 || chip->State == 5 ? ParentInDrawList(chip) : nullptr;
  switch (chip->State) {
    case 0:
      w.GaugeScale0 = 0.0f;
      w.GaugeScale1 = 0.0f;
      w.FrameAlpha = 0.0f;
      chip->State = 1;
      break;
    case 1:
      drawFrame();
      // At a speed factor of 1 the alpha reaches 255 on the 51st call and passes it on the 52nd,
      // which moves on to state 2.
      w.FrameAlpha += 5.0f * s;
      if (w.FrameAlpha > 255.0f) {
        w.FrameAlpha = 255.0f;
        chip->State = 2;
      }
      break;
    case 2:
      drawFrame();
      drawGauge(gauge0, w.GaugeScale0);
      // About 50 calls to fill at a speed factor of 1; gauge 1 takes about 100.
      w.GaugeScale0 += 0.02f * s;
      if (w.GaugeScale0 >= 1.0f) {
        w.GaugeScale0 = 1.0f;
        chip->State = 3;
      }
      break;
    case 3:
      drawFrame();
      drawGauge(gauge0, w.GaugeScale0);
      drawGauge(gauge1, w.GaugeScale1);
      w.GaugeScale1 += 0.01f * s;
      if (w.GaugeScale1 >= 1.0f) {
        w.GaugeScale1 = 1.0f;
        chip->State = 4;
      }
      break;
    case 4:
      drawFrame();
      if (!boss) {
        chip->State = 6;
        break;
      }
      drawGauge(gauge0, w.GaugeScale0);
      // Form 2 means the part shown by gauge 1 is used up, so it is left out from this call on and
      // state 5 drains gauge 0. Until then gauge 0 stays full.
      if (boss->BossForm == 2) {
        chip->State = 5;
      } else {
        drawGauge(gauge1, GaugeRatio(boss->HitPoints, boss->BossGaugeA));
      }
      break;
    case 5:
      drawFrame();
      if (boss && boss->HitPoints > 0) {
        // The second form is measured against its own full amount, BossGaugeB, so gauge 0 starts
        // draining from that amount and not from BossGaugeA.
        drawGauge(gauge0, GaugeRatio(boss->HitPoints, boss->BossGaugeB));
      } else {
        chip->State = 6;
      }
      break;
    case 6:
      drawFrame();
      w.FrameAlpha -= 5.0f * s;
      if (w.FrameAlpha <= 0.0f) {
        w.FrameAlpha = 0.0f;
        chip->State = 7;
      }
      break;
    case 7:
      chip->Alive = 0;
      break;
    default:
      break;
  }
  return true;
}
bool ActSTG_SpriteDraw_Boss_01::AfterAction(Chip* chip) { return ActDoNothing(chip); }

ActSTG_SpriteDraw_Warning_01::ActSTG_SpriteDraw_Warning_01() { BuildDesc(); }

// Row r takes its sprite from I000 + r, its spacing from I003 + r and its movement from F000 + r,
// so the three groups must keep the same row order.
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

// Each showing goes through count (1), fade in (2), hold (3) and fade out (4), then back to 1,
// which leads to the end (5) once the count is reached. Below the states, the rows are drawn and
// scrolled on each call, with the alpha just set.
bool ActSTG_SpriteDraw_Warning_01::Action(Chip* chip) {
  const CharaGameDef* def = DefOf(chip);
  if (!def) return false;
  WarningWork& w = chip->WorkAs<WarningWork>();
  const float s = SpeedFactorOf(m_FrameTimer);
  auto spacing = [def](int32_t r) { return def->ParamIOr(size_t(3 + r), 400); };
  if (chip->State == 0) {
    for (int32_t r = 0; r < kBannerRows; ++r) {
      // Enough copies to cover 1280 pixels at any offset; a row without a
      // spacing has none.
      const int32_t sp = spacing(r);
      // The division truncates toward zero: spacing 400 gives 2 + 3 = 5 copies, which reach from
      // -400 to 1600 at the leftmost offset. A spacing above 1280 still gets two.
      w.RowCopies[r] = sp > 0 ? 2 - (-1280 / sp) : 0;
      w.RowOffset[r] = 0.0f;
    }
    w.HoldTimer = 0.0f;
    w.BannerAlpha = 0;
    w.ShownCount = 0;
    chip->State = 1;
  } else {
    const int32_t fade = FadeStep(def->ParamIOr(8, 15), s);
    switch (chip->State) {
      case 1:
        // Tested before counting, so 4 gives four showings, and zero or less goes straight to the
        // end.
        if (w.ShownCount >= def->ParamIOr(9, 4)) {
          chip->State = 5;
        } else {
          ++w.ShownCount;
          chip->State = 2;
        }
        break;
      case 2:
        w.BannerAlpha = AddSaturated(w.BannerAlpha, fade);
        if (w.BannerAlpha > 255) {
          w.BannerAlpha = 255;
          w.HoldTimer = 0.0f;
          chip->State = 3;
        }
        break;
      case 3:
        // With 60 and a speed factor of 1, the timer climbs to 61 before the state changes.
        if (w.HoldTimer > static_cast<float>(def->ParamIOr(7, 60))) {
          chip->State = 4;
        } else {
          w.HoldTimer += s;
        }
        break;
      case 4:
        // INT32_MIN has no positive counterpart, so negating it would overflow; INT32_MAX stands
        // in for it.
        w.BannerAlpha = AddSaturated(w.BannerAlpha, fade == INT32_MIN ? INT32_MAX : -fade);
        if (w.BannerAlpha <= 0) {
          w.BannerAlpha = 0;
          chip->State = 1;
        }
        break;
      case 5:
        chip->Alive = 0;
        break;
      default:
        break;
    }
  }
  const uint32_t colour = AlphaWhite(w.BannerAlpha);
  for (int32_t r = 0; r < kBannerRows; ++r) {
    const int32_t sp = spacing(r);
    if (sp <= 0) continue;
    const int32_t id = def->ParamIOr(size_t(r), -1);
    if (m_SpriteMgr) {
      for (int32_t k = 0; k < w.RowCopies[r]; ++k) {
        m_SpriteMgr->AddReqSprite(id, w.RowOffset[r] + float(k) * float(sp), 0.0f, 0.0f, colour, 0.0f,
                                  1.0f, 1.0f);
      }
    }
    // Per frame, not scaled by the speed factor.
    w.RowOffset[r] -= def->ParamFOr(size_t(r));
    // Shifting by one whole spacing leaves the picture unchanged, as the copies repeat: at spacing
    // 400, 0.5 becomes -399.5 and -401 becomes -1. One shift per call is enough while the movement
    // is no larger than the spacing.
    if (w.RowOffset[r] > 0.0f) w.RowOffset[r] -= float(sp);
    if (w.RowOffset[r] + float(sp) < 0.0f) w.RowOffset[r] += float(sp);
  }
  return true;
}
bool ActSTG_SpriteDraw_Warning_01::AfterAction(Chip* chip) { return ActDoNothing(chip); }
