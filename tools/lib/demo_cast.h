// The demo's cast: every chara the stages place or create (the player ship
// and its weapons, the eleven enemy families and their shots, the boss and
// its funnels, effects, the HUD displays and the stage commands).
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/lib/demo_builder.h"
#include "tools/lib/demo_data.h"
#include "tools/lib/demo_hud.h"

namespace tools {

// Chara attributes (GameInt 0) the cast uses.
inline constexpr int32_t kAttrPlayer = 1, kAttrPlayerShot = 2, kAttrEnemy = 3, kAttrEnemyShot = 4;

// Class display names, as the stage file binds them.
namespace cls {
inline constexpr const char* kNone = "何もしない";
inline constexpr const char* kMove = "移動";
inline constexpr const char* kRotate = "回転ＹＰＲ";
inline constexpr const char* kScroll = "スクロール変更";
inline constexpr const char* kSeries = "チップ連続作成";
inline constexpr const char* kGroup = "チップ複数作成";
inline constexpr const char* kTimer = "チップタイマー作成";
inline constexpr const char* kMotionTest = "モーションテスト";
inline constexpr const char* kMotionEffect = "モーションエフェクト";
inline constexpr const char* kSprite = "ｽﾌﾟﾗｲﾄ描画_標準";
inline constexpr const char* kSoundPlay = "サウンド再生";
inline constexpr const char* kSoundStop = "サウンド停止";
inline constexpr const char* kSceneEnd = "シーン終了フラグ";
inline constexpr const char* kPlayer = "自機_00";
inline constexpr const char* kPlayerSimple = "自機_01";
inline constexpr const char* kNoDeath = "自機無敵フラグ";
inline constexpr const char* kFunnel = "ショット_ファンネル_00";
inline constexpr const char* kBossFunnel = "ショット_ファンネル_01";
inline constexpr const char* kEffect = "ザコ_爆破_00";
inline constexpr const char* kEffectChase = "エフェクト(追従)";
inline constexpr const char* kZako[11] = {
    "ザコ_00(直進)",          "ザコ_01(直進・消滅)",         "ザコ_02(蛇行)",
    "ザコ_03(蛇行・直進)",    "ザコ_04(直進・直進・直進)",   "ザコ_05(直進・停止・直進)",
    "ザコ_06(範囲内ランダム直線)", "ザコ_07(弧)",           "ザコ_08(一定距離を周り攻撃)",
    "ザコ_09(直進・直進・直進)", "ザコ_10(直進・直進・直進)"};
inline constexpr const char* kShot[10] = {
    "ショット_通常",          "ショット_狙撃",          "ショット_狙撃_nWAY弾",  "ショット_範囲ランダム",
    "ショット_扇型ランダム",  "ショット_放物線",        "ショット_誘導00(通常)", "ショット_誘導01(直進・追尾)",
    "ショット_通常nWAY弾",    "ショット_ワインダー"};
inline constexpr const char* kBoss = "ボス_01A";
inline constexpr const char* kHud = "ｽﾌﾟﾗｲﾄ描画_00";
inline constexpr const char* kBossGauge = "ｽﾌﾟﾗｲﾄ描画_Boss_01";
inline constexpr const char* kWarning = "ｽﾌﾟﾗｲﾄ描画_警告_01";
}  // namespace cls

using DemoPairs = std::vector<std::pair<std::string, std::string>>;

// Text of a parameter value.
std::string DemoNum(int32_t v);
std::string DemoNum(float v);

// Sounds of the stages, as sound table indices.
struct DemoSounds {
  int32_t shot, missile, laser, winder, funnel, weapon, speed, turn;
  int32_t hit, explosion, explosionBig, playerHit, extend, warning;
  int32_t beamCharge, beam, funnelCall, funnelRelease, sabreWindup, sabreDash, bossHit;
  int32_t pause;
  int32_t stageMusic[3], bossMusic, endingMusic;
};

struct DemoCast {
  DemoSounds snd;
  DemoHudSprites hud;
  // The player.
  int32_t player = -1, simpleShip = -1, noDeathStart = -1, bolt = -1;
  // Effects.
  int32_t boom = -1, boomSmall = -1, boomBig = -1, spark = -1, puff = -1;
  // Enemies by class (ザコ_00 .. ザコ_10), with their common variants.
  int32_t cog = -1, cogDown = -1, cogUp = -1, arrow = -1, eel = -1, eelWide = -1, moth = -1, beetle = -1,
          beetleHigh = -1, lantern = -1, balloon = -1, swiftHigh = -1, swiftLow = -1, hornet = -1, crab = -1,
          owl = -1;
  // The boss and what belongs to it.
  int32_t boss = -1;
  // Stage commands.
  int32_t hudPanel = -1, scrollGo = -1, scrollStop = -1, sceneEnd = -1;
  int32_t stageMusic[3] = {-1, -1, -1}, musicFade = -1, bossMusic = -1, bossMusicStop = -1;
  int32_t warningBanner = -1, warningSound = -1;
  int32_t stageCaption[3] = {-1, -1, -1}, clearCaption = -1;
  // Backdrop pieces.
  int32_t sky = -1, stars = -1, cloud = -1, cloudFar = -1, cloudNear = -1, gearBig = -1, gearSmall = -1,
          gearDrift = -1;
  // Test variant.
  bool test = false;
};

DemoCast AddDemoCast(DemoBuilder& b, const DemoOptions& opts);

// A "チップ連続作成" of chara, every `interval` frames, `count` times
// (interval 0: all at once); one chara per distinct series.
int32_t DemoSeries(DemoBuilder& b, int32_t chara, int32_t interval, int32_t count);
// A delay counted in frames (so a pause holds it): creates chara once.
int32_t DemoDelay(DemoBuilder& b, int32_t chara, int32_t frames);
// A "チップ複数作成" of up to five charas at offsets.
struct DemoSpawn {
  int32_t chara;
  float x, y;
};
int32_t DemoGroup(DemoBuilder& b, const std::vector<DemoSpawn>& spawns);

}  // namespace tools
