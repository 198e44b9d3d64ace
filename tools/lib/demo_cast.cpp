/*
 * Registers the demo's charas and sounds with the builder and hands their indices back in one
 * struct. Parameters are text, so an index has to exist before another chara can name it, and that
 * sets the order: sounds and HUD, bursts, weapons and player, enemy shots before the enemies that
 * fire them, then stage commands and backdrop. The charas, sprites and motions a chara uses are
 * also listed in its needs, from which the builder works out what a scene loads. Small helpers
 * build series, delays and groups and reuse an equal one.
 */
#include "tools/lib/demo_cast.h"

#include <cstdio>

#include "tools/lib/demo_art.h"
#include "tools/lib/demo_screens.h"

namespace tools {

namespace {

// Game flags and integers of a chara, numbered as in the stage file.
constexpr int kNoDraw = 1, kNoScroll = 2, kHits = 3, kAdditive = 4, kFaceTravel = 10, kPiercing = 11;

// Short forms for one AddDemoCast run. It only borrows the builder and must not outlive it. Add
// registers a chara and returns its index; Body fills in the fight values through that index, so
// it comes after Add.
struct Maker {
  DemoBuilder& b;
  bool test;

  int32_t Motion(const art::Motion& m) { return b.Motion(m.file); }
  // Registers the motion and gives its index as text for a parameter pair. Naming it there doesn't
  // load it, so callers list the same motion in the needs; a repeated name returns the same index.
  std::string M(const art::Motion& m) { return DemoNum(Motion(m)); }

  // A chara of class cls with the model file (or none), its pairs, flags,
  // and what it needs loaded.
  int32_t Add(const std::string& name, const char* cls, const char* model, DemoPairs pairs,
              std::vector<int> flags = {}, DemoNeeds needs = {}) {
    StgCharaW c = DemoChara(name, cls, model ? std::vector<std::string>{model} : std::vector<std::string>{},
                            std::move(pairs));
    for (int f : flags) c.flags[size_t(f)] = true;
    if (!model) c.flags[kNoDraw] = true;
    return b.Chara(std::move(c), std::move(needs));
  }
  // Attribute, hit points, attack power and score.
  void Body(int32_t chara, int32_t attr, int32_t hp, int32_t attack, int32_t score) {
    // The reference points into the builder's vector, so hold it only until the next chara is
    // registered. ints[1] is left as it was. A chara that gets no Body call doesn't get kHits from
    // this helper either.
    StgCharaW& c = b.CharaAt(chara);
    c.ints[0] = attr;
    c.ints[2] = hp;
    c.ints[3] = attack;
    c.ints[4] = score;
    c.flags[kHits] = true;
  }
  // In a test run an enemy has 1 hit point, so a crab's 14 becomes 1. The player doesn't go
  // through here; its value is raised instead.
  int32_t Hp(int32_t normal) const { return test ? 1 : normal; }
};

}  // namespace

std::string DemoNum(int32_t v) { return std::to_string(v); }
// %g keeps six significant digits and drops trailing zeros, so 1.30 becomes "1.3" and 0 becomes
// "0". Group names are built from this text too, so it decides which positions count as equal.
std::string DemoNum(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", double(v));
  return buf;
}

// Makes an undrawn chara that creates another one count times, interval apart. The name is spelled
// from all three arguments and is the key for reuse: chara 12, interval 4, count 6 gives
// series_12_4_6, and a second call with the same values returns the first index.
int32_t DemoSeries(DemoBuilder& b, int32_t chara, int32_t interval, int32_t count) {
  const std::string name = "series_" + DemoNum(chara) + "_" + DemoNum(interval) + "_" + DemoNum(count);
  int32_t found = b.FindChara(name);
  if (found >= 0) return found;
  StgCharaW c = DemoChara(name, cls::kSeries, {},
                          {{"I000", DemoNum(chara)}, {"I001", DemoNum(interval)}, {"I002", DemoNum(count)}});
  c.flags[1] = true;
  return b.Chara(std::move(c), {{chara}, {}, {}});
}

// Takes the two extra frames off the interval, so 185 asks for 183. At 2 frames or less the
// interval stays at 1, which makes the shortest wait 3 frames.
int32_t DemoDelay(DemoBuilder& b, int32_t chara, int32_t frames) {
  // A series of one: the chip comes frames + 2 frames after the delay starts.
  return DemoSeries(b, chara, frames > 2 ? frames - 2 : 1, 1);
}

// Creates up to five charas, each at its own offset; spawns past the fifth are ignored. As with a
// series, the name carries the contents, so an equal list finds the existing chara. The lookup
// waits until the loop has completed that name.
int32_t DemoGroup(DemoBuilder& b, const std::vector<DemoSpawn>& spawns) {
  std::string name = "group";
  DemoPairs pairs;
  DemoNeeds needs;
  for (size_t i = 0; i < spawns.size() && i < 5; ++i) {
    const DemoSpawn& s = spawns[i];
    name += "_" + DemoNum(s.chara) + "@" + DemoNum(s.x) + "," + DemoNum(s.y);
    const std::string g = DemoNum(int32_t(i));
    char fx[8], fy[8];
    // Float keys advance by three per spawn, x first and y second: spawn 0 takes F000 and F001,
    // spawn 4 takes F012 and F013. The third key of each triple isn't written.
    std::snprintf(fx, sizeof fx, "F%03d", int(3 * i));
    std::snprintf(fy, sizeof fy, "F%03d", int(3 * i + 1));
    pairs.push_back({"I00" + g, DemoNum(s.chara)});
    pairs.push_back({fx, DemoNum(s.x)});
    pairs.push_back({fy, DemoNum(s.y)});
    needs.charas.push_back(s.chara);
  }
  int32_t found = b.FindChara(name);
  if (found >= 0) return found;
  StgCharaW c = DemoChara(name, cls::kGroup, {}, std::move(pairs));
  c.flags[1] = true;
  return b.Chara(std::move(c), std::move(needs));
}

// Call this once per builder: unlike the series and group helpers, Maker's Add does no lookup by
// name. The indices in the result belong to that builder. From the options it reads the test
// switch, which lowers the enemies' hit points and raises the player's.
DemoCast AddDemoCast(DemoBuilder& b, const DemoOptions& opts) {
  DemoCast k;
  k.test = opts.test;
  Maker m{b, opts.test};
  using namespace art;
  // Volumes are hundredths of a decibel above -100 dB, scaled by the master
  // and group volumes first: at the default master (0.92) 10000 plays at
  // -8 dB and every 100 less is 0.92 dB quieter. The files are mastered to
  // one loudness (tools/lib/demo_sounds.cpp), so these set the mix: music at
  // full volume, effects a little under it over the whole spectrum but far
  // over it in their own octaves (the music's energy is in its bass), the
  // shot stream under the hits, explosions loudest.
  // The sounds of play come in streams and chains: each kind keeps a track
  // of its own, where a new start takes the last one over, so a chain of
  // bursts or a volley never piles up into clipping (nor takes every free
  // track). The rest take the first free track.
  auto se = [&](const Sound& s, int32_t volume, int32_t track = -1) { return b.Sound(s.file, volume, track, 1); };
  auto bgm = [&](const Sound& s, int32_t track) { return b.Sound(s.file, kDemoMusicVolume, track, -1); };
  // Numbering runs on from 3: shots 3, weapons 4, hits 5, explosions 6, heavy bursts 7, boss 8.
  // Music uses 0 and 1; keep a new effect track clear of both, or the effect would take over from
  // the music.
  enum : int32_t { kShotTrack = 3, kWeaponTrack, kHitTrack, kExplosionTrack, kHeavyTrack, kBossTrack };
  DemoSounds& s = k.snd;
  // A worked level at the default master: 9335 x 0.92 is about 8588, or 85.9 dB above -100 dB, so
  // the shot plays near -14.1 dB.
  s.shot = se(kSeShot, 9335, kShotTrack);
  s.missile = se(kSeMissile, 9400, kWeaponTrack);
  s.laser = se(kSeLaser, 9410, kWeaponTrack);
  s.winder = se(kSeWinder, 9390, kWeaponTrack);
  s.funnel = se(kSeFunnel, 9390, kWeaponTrack);
  s.weapon = se(kSeWeapon, 9980);
  s.speed = se(kSeSpeed, 9900);
  s.turn = se(kSeTurn, 9980);
  s.hit = se(kSeHit, 9590, kHitTrack);
  s.explosion = se(kSeExplosion, 9590, kExplosionTrack);
  s.explosionBig = se(kSeExplosionBig, 9570, kHeavyTrack);
  s.playerHit = se(kSePlayerHit, 9570, kHeavyTrack);
  s.extend = se(kSeExtend, 10000);
  s.warning = se(kSeWarning, 9670);
  s.beamCharge = se(kSeBeamCharge, 9500, kBossTrack);
  s.beam = se(kSeBeam, 9500, kBossTrack);
  s.funnelCall = se(kSeFunnelCall, 9450, kBossTrack);
  s.funnelRelease = se(kSeFunnelRelease, 9600, kBossTrack);
  s.sabreWindup = se(kSeSabreWindup, 9450, kBossTrack);
  s.sabreDash = se(kSeSabreDash, 9510, kBossTrack);
  // Shares the track of the ordinary hit, not the boss track, so a hit doesn't cut off a beam or
  // sabre sound.
  s.bossHit = se(kSeBossHit, 9500, kHitTrack);
  s.pause = se(kSePause, 9800);
  // The stage tunes and the ending share track 0, so a new one takes over from the last. The boss
  // tune has track 1, so starting it doesn't by itself replace the stage music.
  s.stageMusic[0] = bgm(kBgmStage1, 0);
  s.stageMusic[1] = bgm(kBgmStage2, 0);
  s.stageMusic[2] = bgm(kBgmStage3, 0);
  s.bossMusic = bgm(kBgmBoss, 1);
  s.endingMusic = bgm(kBgmEnding, 0);
  k.hud = AddDemoHud(b);

  // ---------------------------------------------------------------- effects
  k.boom = m.Add("boom", cls::kEffect, kExplosion.file, {{"F000", "1.2"}, {"I000", m.M(kExplosionBurst)}}, {},
                 {{}, {}, {m.Motion(kExplosionBurst)}});
  k.boomSmall = m.Add("boom_small", cls::kEffect, kExplosion.file, {{"F000", "0.8"}, {"I000", m.M(kExplosionBurst)}},
                      {}, {{}, {}, {m.Motion(kExplosionBurst)}});
  k.boomBig = m.Add("boom_big", cls::kEffect, kExplosionBig.file, {{"F000", "1"}, {"I000", m.M(kExplosionBigBurst)}},
                    {}, {{}, {}, {m.Motion(kExplosionBigBurst)}});
  k.spark = m.Add("spark", cls::kEffect, kSpark.file, {{"F000", "0.8"}, {"I000", m.M(kSparkFlash)}}, {kAdditive},
                  {{}, {}, {m.Motion(kSparkFlash)}});
  k.puff = m.Add("puff", cls::kEffect, kPuff.file, {{"F000", "1"}, {"I000", m.M(kPuffFade)}}, {},
                 {{}, {}, {m.Motion(kPuffFade)}});
  // The ship's hit flash follows the ship.
  const int32_t hitFlash = m.Add("hit_flash", cls::kEffectChase, kSpark.file,
                                 {{"F000", "2.2"}, {"I000", m.M(kSparkFlash)}}, {kAdditive},
                                 {{}, {}, {m.Motion(kSparkFlash)}});
  // A funnel that loses its ship pops with a one-shot motion of its own.
  const int32_t funnelPop = m.Add("funnel_pop", cls::kMotionEffect, kSpark.file,
                                  {{"I000", m.M(kSparkFlash)}, {"I001", "1"}}, {kAdditive},
                                  {{}, {}, {m.Motion(kSparkFlash)}});

  // ---------------------------------------------------------------- player
  k.bolt = m.Add("bolt", cls::kShot[0], kBolt.file, {{"F000", "0.75"}, {"F001", "999"}}, {kAdditive});
  m.Body(k.bolt, kAttrPlayerShot, 0, 1, 0);
  const int32_t missile = m.Add("missile", cls::kShot[0], kMissile.file,
                                {{"F000", "0.5"}, {"F001", "999"}, {"I011", m.M(kMissileSpin)}}, {},
                                {{}, {}, {m.Motion(kMissileSpin)}});
  m.Body(missile, kAttrPlayerShot, 0, 1, 0);
  // A launcher without a model. I001 names the missile by index, so the missile must be registered
  // first, and the needs entry gets it loaded along with the launcher. There is no Body call,
  // since the missiles carry the attack power.
  const int32_t fiveWay = m.Add("five_way", cls::kShot[8], nullptr,
                                {{"I001", DemoNum(missile)}, {"I002", "5"}, {"F000", "36"}, {"F001", "999"}}, {},
                                {{missile}, {}, {}});
  const int32_t winder = m.Add("winder", cls::kShot[9], kWinder.file,
                               {{"F000", "0.6"}, {"I000", DemoNum(kAttrPlayer)}, {"I011", m.M(kWinderSpin)}},
                               {kAdditive}, {{}, {}, {m.Motion(kWinderSpin)}});
  m.Body(winder, kAttrPlayerShot, 0, 2, 0);
  const int32_t laser = m.Add("laser", cls::kShot[0], kLaser.file,
                              {{"F000", "1.1"}, {"F001", "999"}, {"I011", m.M(kLaserPulse)}},
                              {kAdditive, kPiercing}, {{}, {}, {m.Motion(kLaserPulse)}});
  m.Body(laser, kAttrPlayerShot, 0, 3, 0);
  const int32_t homing = m.Add("homing", cls::kShot[6], kMissile.file,
                               {{"F000", "0.42"},
                                {"F001", "6"},
                                {"F002", "75"},
                                {"F003", "0.06"},
                                {"I000", DemoNum(kAttrEnemy)},
                                {"I011", m.M(kMissileSpin)}},
                               {kFaceTravel}, {{}, {}, {m.Motion(kMissileSpin)}});
  m.Body(homing, kAttrPlayerShot, 0, 2, 0);
  const int32_t funnelBolt = m.Add("funnel_bolt", cls::kShot[0], kBolt.file, {{"F000", "0.8"}, {"F001", "999"}},
                                   {kAdditive});
  m.Body(funnelBolt, kAttrPlayerShot, 0, 1, 0);
  // The bolt and the pop are both created by the funnel, so both are in its needs. The two sounds
  // appear only in the pairs, because DemoNeeds has no list for sounds.
  const int32_t funnel = m.Add("funnel", cls::kFunnel, kWrenFunnel.file,
                               {{"F004", "0.3"},
                                {"I001", DemoNum(kAttrEnemy)},
                                {"I002", DemoNum(funnelBolt)},
                                {"I003", "16"},
                                {"I015", DemoNum(funnelPop)},
                                {"I013", DemoNum(s.hit)},
                                {"I017", DemoNum(s.shot)},
                                {"I011", m.M(kWrenFunnelSpin)}},
                               {kFaceTravel}, {{funnelBolt, funnelPop}, {}, {m.Motion(kWrenFunnelSpin)}});
  // The muzzle flash is a one-shot motion where the weapon leaves the ship.
  const int32_t muzzle = m.Add("muzzle", cls::kMotionEffect, kSpark.file, {{"I000", m.M(kSparkFlash)}, {"I001", "1"}},
                               {kAdditive}, {{}, {}, {m.Motion(kSparkFlash)}});

  // The player chara comes first so that its respawn guard can name it.
  k.player = m.Add("wren", cls::kPlayer, kWren.file, {});
  // Names the player by index, while the player's own pairs later name the death group that leads
  // back here. The circle works because the player is added empty first and filled in afterwards.
  const int32_t respawnGuard = m.Add("respawn_guard", cls::kNoDeath, nullptr,
                                     {{"I000", DemoNum(k.player)}, {"I001", "90"}});
  // Dying: a large burst; once the respawned ship stops blinking, a little
  // more protection.
  const int32_t death =
      DemoGroup(b, {{k.boomBig, 0, 0}, {DemoDelay(b, respawnGuard, 185), 0, 0}});
  // Same class and values as respawn_guard, but handed out in the result under its own name; the
  // other one is reached only through the death group.
  k.noDeathStart = m.Add("start_guard", cls::kNoDeath, nullptr, {{"I000", DemoNum(k.player)}, {"I001", "90"}});
  {
    std::vector<int32_t> motions;
    // Records the motion for the needs and returns its text in one step, so the pair list and the
    // load list stay in agreement.
    auto mo = [&](const Motion& x) {
      motions.push_back(m.Motion(x));
      return m.M(x);
    };
    StgCharaW& p = b.CharaAt(k.player);
    p.pairs = {{"F004", "0.2"},
               {"F005", "0.34"},
               {"F009", "24"},
               {"F010", "3"},
               {"I044", DemoNum(hitFlash)},
               {"F007", "100"},
               {"F008", "90"},
               {"I018", DemoNum(death)},
               {"F000", "-13.2"},
               {"F001", "13.2"},
               {"F002", "6.5"},
               {"F003", "-6.3"},
               {"F015", "1.3"},
               {"F016", "0.1"},
               {"I002", DemoNum(k.bolt)},
               {"I003", "7"},
               {"I000", DemoNum(muzzle)},
               {"I006", DemoNum(fiveWay)},
               {"I007", "26"},
               {"I008", DemoNum(winder)},
               {"I009", "10"},
               {"I010", DemoNum(laser)},
               {"I011", "14"},
               {"I012", DemoNum(homing)},
               {"I013", "20"},
               {"I016", DemoNum(funnel)},
               {"I017", "4"},
               {"F006", "3"},
               {"I020", mo(kWrenNormalL)},
               {"I021", mo(kWrenFwdStartL)},
               {"I022", mo(kWrenFwdLoopL)},
               {"F011", mo(kWrenFwdEndL)},
               {"I023", mo(kWrenBackStartL)},
               {"I024", mo(kWrenBackLoopL)},
               {"F012", mo(kWrenBackEndL)},
               {"I030", mo(kWrenTurnL)},
               {"I025", mo(kWrenNormalR)},
               {"I026", mo(kWrenFwdStartR)},
               {"I027", mo(kWrenFwdLoopR)},
               {"F013", mo(kWrenFwdEndR)},
               {"I028", mo(kWrenBackStartR)},
               {"I029", mo(kWrenBackLoopR)},
               {"F014", mo(kWrenBackEndR)},
               {"I031", mo(kWrenTurnR)},
               {"I032", DemoNum(s.shot)},
               {"I033", DemoNum(s.missile)},
               {"I034", DemoNum(s.winder)},
               {"I035", DemoNum(s.laser)},
               {"I036", DemoNum(s.missile)},
               {"I037", DemoNum(s.funnel)},
               {"I038", DemoNum(s.playerHit)},
               {"I039", DemoNum(s.explosionBig)},
               {"I040", DemoNum(s.extend)},
               {"I041", DemoNum(s.weapon)},
               {"I042", DemoNum(s.speed)},
               {"I043", DemoNum(s.turn)}};
    // A test run goes the other way for the player: 60 hit points instead of 5.
    m.Body(k.player, kAttrPlayer, opts.test ? 60 : 5, 0, 0);
    // Lists only what the player names directly. The missile, the funnel's bolt and the respawn
    // guard come in through five_way, the funnel and the death group, since the builder follows
    // needs from chara to chara. This must come after the pairs, whose building fills motions.
    b.AddNeeds(k.player, {{k.bolt, muzzle, fiveWay, winder, laser, homing, funnel, hitFlash, death}, {}, motions});
  }
  // The opening's simple ship: it steers with the arrows and fires while Z is held.
  k.simpleShip = m.Add("wren_simple", cls::kPlayerSimple, kWrenSimple.file,
                       {{"F004", "0.14"},
                        {"F005", "0.06"},
                        {"I001", "3"},
                        {"F000", "-13"},
                        {"F001", "13"},
                        {"F002", "6.5"},
                        {"F003", "-6.5"},
                        {"I002", DemoNum(k.bolt)},
                        {"I003", "6"}},
                       {}, {{k.bolt}, {}, {}});

  // ---------------------------------------------------------------- enemy shots
  auto enemyShot = [&](int32_t chara, int32_t attack = 1) { m.Body(chara, kAttrEnemyShot, 0, attack, 0); };
  const int32_t orbLeft = m.Add("orb_left", cls::kShot[0], kOrb.file,
                                {{"F000", "0.18"}, {"F001", "0"}, {"I011", m.M(kOrbPulse)}}, {},
                                {{}, {}, {m.Motion(kOrbPulse)}});
  enemyShot(orbLeft);
  const int32_t orbKeep = m.Add("orb_keep", cls::kShot[0], kOrb.file,
                                {{"F000", "0.155"}, {"F001", "999"}, {"I011", m.M(kOrbPulse)}}, {},
                                {{}, {}, {m.Motion(kOrbPulse)}});
  enemyShot(orbKeep);
  const int32_t needle = m.Add("needle", cls::kShot[1], kNeedle.file,
                               {{"I000", DemoNum(kAttrPlayer)}, {"F000", "0.21"}});
  enemyShot(needle);
  // Has no model and no Body call, because the orbs it creates carry the attack power. aim5 and
  // ring8 follow the same pattern, with 5 and 8 in I002 where this one has 3.
  const int32_t aim3 = m.Add("aim3", cls::kShot[2], nullptr,
                             {{"I000", DemoNum(kAttrPlayer)}, {"I001", DemoNum(orbKeep)}, {"I002", "3"}, {"F000", "24"}},
                             {}, {{orbKeep}, {}, {}});
  const int32_t aim5 = m.Add("aim5", cls::kShot[2], nullptr,
                             {{"I000", DemoNum(kAttrPlayer)}, {"I001", DemoNum(orbKeep)}, {"I002", "5"}, {"F000", "48"}},
                             {}, {{orbKeep}, {}, {}});
  const int32_t ring8 = m.Add("ring8", cls::kShot[8], nullptr,
                              {{"I001", DemoNum(orbKeep)}, {"I002", "8"}, {"F000", "315"}, {"F001", "180"}}, {},
                              {{orbKeep}, {}, {}});
  const int32_t bomb = m.Add("bomb", cls::kShot[5], kBomb.file,
                             {{"F000", "-0.1"}, {"F001", "0.28"}, {"F002", "0.012"}, {"I011", m.M(kBombSpin)}},
                             {kFaceTravel}, {{}, {}, {m.Motion(kBombSpin)}});
  enemyShot(bomb);
  const int32_t fanRandom = m.Add("fan_random", cls::kShot[4], kOrb.file,
                                  {{"F000", "0.15"}, {"F001", "0"}, {"F002", "50"}, {"I011", m.M(kOrbPulse)}}, {},
                                  {{}, {}, {m.Motion(kOrbPulse)}});
  enemyShot(fanRandom);
  const int32_t spreadRandom = m.Add("spread_random", cls::kShot[3], kOrb.file,
                                     {{"F000", "0.14"}, {"F001", "0"}, {"F002", "3"}, {"I011", m.M(kOrbPulse)}}, {},
                                     {{}, {}, {m.Motion(kOrbPulse)}});
  enemyShot(spreadRandom);
  const int32_t dart = m.Add("dart", cls::kShot[7], kDart.file,
                             {{"F000", "0.15"},
                              {"F004", "0"},
                              {"I000", "24"},
                              {"F001", "2.2"},
                              {"F002", "70"},
                              {"F003", "0.04"},
                              {"I001", DemoNum(kAttrPlayer)},
                              {"I011", m.M(kDartSpin)}},
                             {kFaceTravel}, {{}, {}, {m.Motion(kDartSpin)}});
  enemyShot(dart);
  // Turns a single shot into a stream: 6 of fan_random at interval 4 for the moth, 4 of
  // spread_random at interval 7 for the balloon. The enemy names only the series; the shot itself
  // is loaded through the series' needs.
  const int32_t mothStream = DemoSeries(b, fanRandom, 4, 6);
  const int32_t balloonStream = DemoSeries(b, spreadRandom, 7, 4);

  // ---------------------------------------------------------------- enemies
  // Points are eight times a first scale (a cog was worth 100): a first game
  // that clears stage 1 on Normal, killing most of what it meets, then
  // scores onto the default table's last row (100,000), as does an Easy game
  // that gets into stage 2. The extend step (game-flow I032) and the boss's
  // prize are scaled with them.
  // A scout that flies on unhit vanishes in a puff of its own motion.
  const int32_t vanish = m.Add("vanish", cls::kMotionEffect, kPuff.file, {{"I000", m.M(kPuffFade)}, {"I001", "1"}},
                               {}, {{}, {}, {m.Motion(kPuffFade)}});
  // Adds the pairs the plain enemies share: burst, hit sound, explosion sound and, unless motion
  // is null, the motion. -1 stands for boom_small; the test accepts 0 because 0 is a valid index.
  auto common = [&](DemoPairs p, const Motion* motion, int32_t boom = -1) {
    p.push_back({"I015", DemoNum(boom >= 0 ? boom : k.boomSmall)});
    p.push_back({"I012", DemoNum(s.hit)});
    p.push_back({"I013", DemoNum(s.explosion)});
    if (motion) p.push_back({"I011", m.M(*motion)});
    return p;
  };
  // Registers an enemy of class kZako[zako] with attack power 2. The creates list must hold the
  // charas its pairs name, except the burst, which is added here. boomChara comes last, so a
  // caller who sets it has to spell out face as well.
  auto enemy = [&](const std::string& name, int zako, const Model& model, DemoPairs p, const Motion* motion,
                   std::vector<int32_t> creates, int32_t hp, int32_t score, bool face = true, int32_t boomChara = -1) {
    // Both lists are completed before the call to Add, because the order in which a call's
    // arguments are evaluated isn't fixed.
    std::vector<int32_t> motions;
    if (motion) motions.push_back(m.Motion(*motion));
    // Must pick the same burst as common does, or the enemy would name one burst and load another.
    creates.push_back(boomChara >= 0 ? boomChara : k.boomSmall);
    const int32_t c = m.Add(name, cls::kZako[zako], model.file, common(std::move(p), motion, boomChara),
                            face ? std::vector<int>{kFaceTravel} : std::vector<int>{}, {creates, {}, motions});
    m.Body(c, kAttrEnemy, m.Hp(hp), 2, score);
    return c;
  };
  k.cog = enemy("cog", 0, kCog, {{"F000", "0.09"}, {"F001", "0"}, {"I001", DemoNum(orbLeft)}, {"I002", "30"}},
                &kCogSpin, {orbLeft}, 3, 800, false);
  k.cogDown = enemy("cog_down", 0, kCog,
                    {{"F000", "0.1"}, {"F001", "-25"}, {"I001", DemoNum(aim3)}, {"I002", "45"}}, &kCogSpin,
                    {aim3}, 3, 800, false);
  k.cogUp = enemy("cog_up", 0, kCog, {{"F000", "0.1"}, {"F001", "25"}, {"I001", DemoNum(aim3)}, {"I002", "45"}},
                  &kCogSpin, {aim3}, 3, 800, false);
  k.arrow = enemy("arrow", 1, kArrow,
                  {{"F000", "0.2"},
                   {"F001", "0"},
                   {"I001", DemoNum(needle)},
                   {"I002", "24"},
                   {"I000", "190"},
                   {"I014", DemoNum(vanish)}},
                  &kArrowFlap, {needle, vanish}, 2, 1200);
  k.eel = enemy("eel", 2, kEel, {{"F000", "0.08"}, {"F001", "2.6"}, {"F002", "0.045"}}, &kEelSwim, {}, 4, 1600);
  k.eelWide = enemy("eel_wide", 2, kEel, {{"F000", "0.07"}, {"F001", "4.5"}, {"F002", "0.03"}}, &kEelSwim, {}, 4, 1600);
  k.moth = enemy("moth", 3, kMoth,
                 {{"F000", "0.09"},
                  {"F001", "2.5"},
                  {"F002", "0.05"},
                  {"I000", "40"},
                  {"I001", "12"},
                  {"I002", DemoNum(mothStream)},
                  {"I003", "40"},
                  {"F003", "0.1"},
                  {"F004", "0.012"},
                  {"F005", "-20"}},
                 &kMothFlap, {mothStream}, 4, 2400);
  // Passes k.boom as its burst in place of boom_small, and so has to give true for face although
  // that is the default.
  k.beetle = enemy("beetle", 4, kBeetle,
                   {{"F000", "15"},
                    {"F003", "0.12"},
                    {"F006", "0.03"},
                    {"I000", "50"},
                    {"F001", "-35"},
                    {"F004", "0.1"},
                    {"F007", "0.02"},
                    {"I001", "50"},
                    {"F002", "0"},
                    {"F005", "0.14"},
                    {"F008", "0.01"},
                    {"I002", "999"},
                    {"I003", DemoNum(bomb)},
                    {"I004", "45"}},
                   &kBeetleBuzz, {bomb}, 8, 4800, true, k.boom);
  // The beetle mirrored: F000 and F001 change sign and the other values are equal. A change to one
  // has to be made in both to keep them a pair.
  k.beetleHigh = enemy("beetle_high", 4, kBeetle,
                       {{"F000", "-15"},
                        {"F003", "0.12"},
                        {"F006", "0.03"},
                        {"I000", "50"},
                        {"F001", "35"},
                        {"F004", "0.1"},
                        {"F007", "0.02"},
                        {"I001", "50"},
                        {"F002", "0"},
                        {"F005", "0.14"},
                        {"F008", "0.01"},
                        {"I002", "999"},
                        {"I003", DemoNum(bomb)},
                        {"I004", "45"}},
                       &kBeetleBuzz, {bomb}, 8, 4800, true, k.boom);
  k.lantern = enemy("lantern", 5, kLantern,
                    {{"F000", "0"},
                     {"F002", "0.12"},
                     {"F004", "0.015"},
                     {"I000", "44"},
                     {"I002", "80"},
                     {"F001", "-30"},
                     {"F003", "0.08"},
                     {"F005", "0.02"},
                     {"I001", "999"},
                     {"I003", DemoNum(ring8)},
                     {"I004", "50"}},
                    &kLanternSpin, {ring8}, 10, 4000, false, k.boom);
  k.balloon = enemy("balloon", 6, kBalloon,
                    {{"F000", "1"},
                     {"F001", "12"},
                     {"F002", "5.5"},
                     {"F003", "-5.5"},
                     {"F004", "0.06"},
                     {"F005", "0.004"},
                     {"I001", "5"},
                     {"I003", DemoNum(balloonStream)},
                     {"I004", "50"}},
                    &kBalloonProp, {balloonStream}, 10, 6400, false, k.boom);
  k.swiftHigh = enemy("swift_high", 7, kSwift,
                      {{"F000", "0.035"}, {"F001", "13"}, {"F002", "3.5"}, {"I000", DemoNum(aim3)}, {"I001", "35"}},
                      &kSwiftFlap, {aim3}, 3, 1600);
  k.swiftLow = enemy("swift_low", 7, kSwift,
                     {{"F000", "0.035"}, {"F001", "13"}, {"F002", "-3.5"}, {"I000", DemoNum(aim3)}, {"I001", "35"}},
                     &kSwiftFlap, {aim3}, 3, 1600);
  k.hornet = enemy("hornet", 8, kHornet,
                   {{"F000", "0.085"},
                    {"F001", "1.6"},
                    {"I003", "260"},
                    {"I002", DemoNum(kAttrPlayer)},
                    {"I000", DemoNum(needle)},
                    {"I001", "75"}},
                   &kHornetBuzz, {needle}, 3, 3200);
  {
    std::vector<int32_t> motions;
    auto mo = [&](const Motion& x) {
      motions.push_back(m.Motion(x));
      return m.M(x);
    };
    // Bypasses enemy and common because it plays eight motions, I016 to I023, instead of one under
    // I011. The burst and the two sounds are therefore written out by hand, and a pair added to
    // common later won't reach the crab or the owl.
    k.crab = m.Add("crab", cls::kZako[9], kCrab.file,
                   {{"F000", "180"},
                    {"F003", "0.22"},
                    {"I000", "50"},
                    {"F001", "-90"},
                    {"F004", "0.015"},
                    {"I001", "260"},
                    {"F002", "180"},
                    {"F005", "0.6"},
                    {"I002", "90"},
                    {"I003", DemoNum(dart)},
                    {"I004", "48"},
                    {"I015", DemoNum(k.boom)},
                    {"I012", DemoNum(s.hit)},
                    {"I013", DemoNum(s.explosion)},
                    {"I016", mo(kCrabCruise1)},
                    {"I017", mo(kCrabBrake)},
                    {"I018", mo(kCrabHover)},
                    {"I019", mo(kCrabRise)},
                    {"I020", mo(kCrabCruise2)},
                    {"I021", mo(kCrabFire)},
                    {"I022", mo(kCrabDash)},
                    {"I023", mo(kCrabCruise3)}});
    // Has to be a separate step. The pair list fills motions while Add's arguments are being
    // evaluated, in no fixed order, so passing motions in that same call could hand over a list
    // that is still empty.
    b.AddNeeds(k.crab, {{dart, k.boom}, {}, motions});
    m.Body(k.crab, kAttrEnemy, m.Hp(14), 2, 9600);
  }
  {
    std::vector<int32_t> motions;
    auto mo = [&](const Motion& x) {
      motions.push_back(m.Motion(x));
      return m.M(x);
    };
    // What a key means depends on the class: I017 holds a motion index in the crab but the plain
    // number 40 here. The owl's eight motions are spread over I016 to I027 with such numbers
    // between them, so check each key against its class before copying a row.
    k.owl = m.Add("owl", cls::kZako[10], kOwl.file,
                  {{"F000", "180"},
                   {"F003", "0.2"},
                   {"I000", "60"},
                   {"F001", "90"},
                   {"F004", "0.012"},
                   {"I001", "330"},
                   {"F002", "0"},
                   {"F005", "0.4"},
                   {"I002", "90"},
                   {"F015", "-1.3"},
                   {"F016", "-0.2"},
                   {"I003", DemoNum(aim5)},
                   {"I015", DemoNum(k.boom)},
                   {"I012", DemoNum(s.hit)},
                   {"I013", DemoNum(s.explosion)},
                   {"I016", mo(kOwlArrive)},
                   {"I017", "40"},
                   {"I018", mo(kOwlLand)},
                   {"I019", mo(kOwlAim)},
                   {"I020", "4"},
                   {"I021", "46"},
                   {"I022", mo(kOwlFire)},
                   {"I023", mo(kOwlReady)},
                   {"I024", "40"},
                   {"I025", mo(kOwlStow)},
                   {"I026", mo(kOwlLeave)},
                   {"I027", mo(kOwlFlee)}});
    b.AddNeeds(k.owl, {{aim5, k.boom}, {}, motions});
    m.Body(k.owl, kAttrEnemy, m.Hp(18), 2, 12000);
  }

  // ---------------------------------------------------------------- stage commands
  const DemoHudSprites& h = k.hud;
  {
    DemoPairs p = {{"I000", DemoNum(h.speedFrame)},  {"I001", DemoNum(h.speedNormal)},
                   {"I002", DemoNum(h.speedHigh)},   {"I003", DemoNum(h.shieldFrame)},
                   {"I014", DemoNum(h.scoreFont)},   {"I016", DemoNum(h.livesFont)}};
    std::string cells;
    // Joins the five indices into one value, with commas only between them: indices 7 to 11 would
    // give "7,8,9,10,11".
    for (int i = 0; i < 5; ++i) cells += (i ? "," : "") + DemoNum(h.shieldCells[i]);
    p.push_back({"A001", cells});
    for (int w = 0; w < 5; ++w) {
      char k0[8], k1[8];
      // Two keys per weapon fill the gap between I003 and I014: w = 0 gives I004 and I005, w = 4
      // gives I012 and I013. A sixth weapon would run into I014, which is the score font.
      std::snprintf(k0, sizeof k0, "I%03d", 4 + 2 * w);
      std::snprintf(k1, sizeof k1, "I%03d", 5 + 2 * w);
      p.push_back({k0, DemoNum(h.weaponFrames[w][0])});
      p.push_back({k1, DemoNum(h.weaponFrames[w][1])});
    }
    // Collects the sprites named in the pairs, 4 + 5 + 24 + 10 = 43 entries. One left out would be
    // named but not loaded with the panel.
    std::vector<int32_t> sprites = {h.speedFrame, h.speedNormal, h.speedHigh, h.shieldFrame};
    for (int i = 0; i < 5; ++i) sprites.push_back(h.shieldCells[i]);
    // The pairs name only the first sprite of each font, so the needs list all twelve. This relies
    // on AddDemoHud giving each font's sprites consecutive indices.
    for (int g = 0; g < 12; ++g) sprites.push_back(h.scoreFont + g), sprites.push_back(h.livesFont + g);
    for (int w = 0; w < 5; ++w) sprites.push_back(h.weaponFrames[w][0]), sprites.push_back(h.weaponFrames[w][1]);
    k.hudPanel = m.Add("hud", cls::kHud, nullptr, std::move(p), {}, {{}, sprites, {}});
  }
  k.scrollGo = m.Add("scroll_go", cls::kScroll, nullptr, {{"F000", "-0.05"}});
  k.scrollStop = m.Add("scroll_stop", cls::kScroll, nullptr, {});
  k.sceneEnd = m.Add("scene_end", cls::kSceneEnd, nullptr, {});
  for (int i = 0; i < 3; ++i)
    k.stageMusic[i] = m.Add("music" + DemoNum(i + 1), cls::kSoundPlay, nullptr, {{"I000", DemoNum(s.stageMusic[i])}});
  k.musicFade = m.Add("music_fade", cls::kSoundStop, nullptr, {{"I001", "0"}, {"I002", "2500"}});
  k.bossMusic = m.Add("boss_music", cls::kSoundPlay, nullptr, {{"I000", DemoNum(s.bossMusic)}});
  k.bossMusicStop = m.Add("boss_music_stop", cls::kSoundStop, nullptr,
                          {{"I000", DemoNum(s.bossMusic)}, {"I002", "3000"}});
  k.warningSound = m.Add("warning_sound", cls::kSoundPlay, nullptr, {{"I000", DemoNum(s.warning)}});
  k.warningBanner = m.Add("warning", cls::kWarning, nullptr,
                          {{"I000", DemoNum(h.warning[0])},
                           {"I001", DemoNum(h.warning[1])},
                           {"I002", DemoNum(h.warning[2])},
                           {"I003", "400"},
                           {"I004", "400"},
                           {"I005", "400"},
                           {"F000", "-1"},
                           {"F001", "2"},
                           {"F002", "-1"},
                           {"I007", "40"},
                           {"I008", "17"},
                           {"I009", "3"}},
                          {}, {{}, {h.warning[0], h.warning[1], h.warning[2]}, {}});
  // Makes a chara that shows one sprite, with fade in I010 and hold in I011. The same index goes
  // into the needs, so the sprite is loaded with it.
  auto caption = [&](const std::string& name, int32_t sprite, int32_t fade, int32_t hold) {
    return m.Add(name, cls::kSprite, nullptr, {{"I000", DemoNum(sprite)}, {"I010", DemoNum(fade)}, {"I011", DemoNum(hold)}},
                 {}, {{}, {sprite}, {}});
  };
  // Sprite records only the file and layer names, such as caption1.psd and title. The image file
  // has to be put in the tree separately for the builder's Check to pass.
  for (int i = 0; i < 3; ++i)
    k.stageCaption[i] = caption("caption" + DemoNum(i + 1), b.Sprite("caption" + DemoNum(i + 1) + ".psd", "title"), 30, 130);
  k.clearCaption = caption("clear_caption", b.Sprite("clear.psd", "clear"), 20, 150);

  // ---------------------------------------------------------------- backdrop
  // The sky and the stars ride with the screen; clouds and gears are
  // scenery of the world that the view passes (the far clouds drift slower).
  k.sky = m.Add("bg_sky", cls::kNone, kSky.file, {});
  k.stars = m.Add("bg_stars", cls::kMotionTest, kStars.file, {{"I000", m.M(kStarsTwinkle)}, {"I001", "-1"}},
                  {kAdditive}, {{}, {}, {m.Motion(kStarsTwinkle)}});
  k.cloud = m.Add("bg_cloud", cls::kNone, kCloud.file, {}, {kNoScroll});
  k.cloudNear = m.Add("bg_cloud_near", cls::kMove, kCloud.file, {{"F000", "-0.03"}}, {kNoScroll});
  // Goes without kNoScroll, unlike the other two clouds, and moves by F000 instead: -0.025 is half
  // the -0.05 in scroll_go, which fits a slower drift.
  k.cloudFar = m.Add("bg_cloud_far", cls::kMove, kCloud.file, {{"F000", "-0.025"}});
  k.gearBig = m.Add("bg_gear_big", cls::kMotionTest, kGearBig.file, {{"I000", m.M(kGearBigTurn)}, {"I001", "-1"}},
                    {kNoScroll}, {{}, {}, {m.Motion(kGearBigTurn)}});
  k.gearSmall = m.Add("bg_gear_small", cls::kMotionTest, kGearSmall.file,
                      {{"I000", m.M(kGearSmallTurn)}, {"I001", "-1"}}, {kNoScroll},
                      {{}, {}, {m.Motion(kGearSmallTurn)}});
  // Turns through its class and F002 instead of a motion, so it has nothing to list in the needs.
  k.gearDrift = m.Add("bg_gear_drift", cls::kRotate, kGearSmall.file, {{"F002", "0.6"}}, {kNoScroll});
  return k;
}

}  // namespace tools
