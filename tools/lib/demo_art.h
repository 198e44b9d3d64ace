// The demo's art catalogue: every model, motion and sound the demo ships,
// with what the stage data needs to wire them (bone indices, hit radii,
// attach points, motion lengths, looping). The stage builder reads names and
// numbers from here; tools/lib/demo_models.cpp and demo_sounds.cpp make the
// files.
//
// Conventions of every model:
// - one model file per chara, so a chara's skeleton is its model's;
// - the front is local -X, up is +Y, and +Z faces the viewer; ship-like
//   models lean their top toward the viewer in their root bone, so they read
//   in three quarters under the orthographic camera;
// - sizes are world units at chip scale 1 (the screen shows about 28.5 x 16);
// - motions play on models with the same skeleton only (the catalogue names
//   the model of each); a motion file is one whole clip, frame 0 to frames-1,
//   at 60 motion frames a second (chara integer 1 = 60).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/lib/archive_writer.h"

namespace tools {
class DemoBuilder;
}

namespace tools::art {

struct Bone {
  const char* name;
  float hitRadius;  // 0: no hit sphere
};

// A point of the model at rest, in model units (facing -X).
struct Attach {
  const char* name;
  float x, y, z;
};

struct Model {
  const char* file;  // under ArcFiles\STGData\model\ .
  const char* purpose;
  std::span<const Bone> bones;  // skeleton order: the index is the bone index
  std::span<const Attach> attach;
  bool additive;  // meant for chara flag 4 (glows, beams, flashes)
  float radius;   // rough bounding radius at scale 1
};

struct Motion {
  const char* file;  // under ArcFiles\STGData\motion\ .
  const Model* model;
  const char* purpose;
  int32_t frames;
  bool loops;  // meant to be played endlessly (else once)
};

struct Sound {
  const char* file;  // under ArcFiles\STGData\sound\ .
  const char* purpose;
  bool loops;  // music: loops cleanly, play with loop count -1
  bool music;
};

// ---------------------------------------------------------------- models

// The player ship "Wren" (自機_00): a brass fuselage, two wings, a glass
// cockpit and a clockwork propeller at the tail. Never turned by the game:
// its motions face it (the _l set faces -X, the _r set +X). Tilt banks it.
inline constexpr Bone kWrenBones[] = {
    {"wren_root", 0}, {"wren_body", 0.3f},  {"wren_wing_near", 0},
    {"wren_wing_far", 0}, {"wren_tail", 0}, {"wren_prop", 0},
};
// muzzle: the shot origin at rest (F015 = 1.3 along the facing, F016 = 0.1).
inline constexpr Attach kWrenAttach[] = {{"muzzle", -1.3f, -0.1f, 0}, {"prop", 1.15f, 0, 0}};
inline constexpr Model kWren{"wren.qob", "player ship", kWrenBones, kWrenAttach, false, 1.4f};

// The simple ship of the opening (自機_01): a lighter Wren that faces +X
// at rest (the class plays no motion); its propeller turns with
// wren_simple_fly.qmo.
inline constexpr Bone kWrenSimpleBones[] = {{"simple_root", 0}, {"simple_body", 0.3f}, {"simple_prop", 0}};
inline constexpr Attach kWrenSimpleAttach[] = {{"muzzle", 1.2f, -0.1f, 0}};
inline constexpr Model kWrenSimple{"wren_simple.qob", "simple player ship (faces +X)", kWrenSimpleBones,
                                   kWrenSimpleAttach, false, 1.3f};

// The player's funnel (ショット_ファンネル_00): a small gear drone.
inline constexpr Bone kWrenFunnelBones[] = {{"funnel_root", 0}, {"funnel_rotor", 0}};
inline constexpr Model kWrenFunnel{"funnel_wren.qob", "player funnel", kWrenFunnelBones, {}, false, 0.45f};

// Player shots. All fly along local -X.
inline constexpr Bone kBoltBones[] = {{"bolt_root", 0.25f}};
inline constexpr Model kBolt{"shot_bolt.qob", "player normal shot (also the funnels' shot)", kBoltBones, {}, true, 0.5f};
inline constexpr Bone kMissileBones[] = {{"missile_root", 0.25f}, {"missile_fins", 0}};
inline constexpr Model kMissile{"shot_missile.qob", "player missile (5-way and homing)", kMissileBones, {}, false, 0.5f};
inline constexpr Bone kLaserBones[] = {{"laser_root", 0.2f}, {"laser_mid", 0.2f}, {"laser_tail", 0.2f}};
inline constexpr Model kLaser{"shot_laser.qob", "player laser (piercing), 3 long", kLaserBones, {}, true, 1.6f};
inline constexpr Bone kWinderBones[] = {{"winder_root", 0.3f}, {"winder_coil", 0}};
inline constexpr Model kWinder{"shot_winder.qob", "player winder shot", kWinderBones, {}, true, 0.45f};

// Enemy shots.
inline constexpr Bone kOrbBones[] = {{"orb_root", 0.18f}, {"orb_glow", 0}};
inline constexpr Model kOrb{"bullet_orb.qob", "enemy bullet: round (straight, fans, random)", kOrbBones, {}, false, 0.3f};
inline constexpr Bone kNeedleBones[] = {{"needle_root", 0.15f}};
inline constexpr Model kNeedle{"bullet_needle.qob", "enemy bullet: aimed needle", kNeedleBones, {}, false, 0.35f};
inline constexpr Bone kBombBones[] = {{"bomb_root", 0.22f}, {"bomb_body", 0}};
inline constexpr Model kBomb{"bullet_bomb.qob", "enemy bullet: parabola bomb", kBombBones, {}, false, 0.35f};
inline constexpr Bone kDartBones[] = {{"dart_root", 0.18f}, {"dart_fins", 0}};
inline constexpr Model kDart{"bullet_dart.qob", "enemy bullet: homing dart", kDartBones, {}, false, 0.35f};
// The boss's beam: created at the boss's centre, it starts at the mouth of
// the run-out cannon (x -6) and reaches to x -14.5; hit spheres along it.
inline constexpr Bone kBeamBones[] = {{"beam_root", 0},     {"beam_0", 0.5f}, {"beam_1", 0.5f},
                                      {"beam_2", 0.5f}, {"beam_3", 0.5f}, {"beam_4", 0.5f}};
inline constexpr Model kBeam{"beam_boss.qob", "boss beam (from the boss's centre)", kBeamBones, {}, true, 5.0f};

// Enemies, one family each (silhouette and colour), for the classes named.
inline constexpr Bone kCogBones[] = {{"cog_root", 0}, {"cog_wheel", 0.7f}};
inline constexpr Model kCog{"enemy_cog.qob", "ザコ_00 straight: spinning cog drone (brass/teal)", kCogBones, {}, false, 0.9f};
inline constexpr Bone kArrowBones[] = {{"arrow_root", 0}, {"arrow_body", 0.5f}, {"arrow_fin_near", 0}, {"arrow_fin_far", 0}};
inline constexpr Model kArrow{"enemy_arrow.qob", "ザコ_01 straight-vanish: arrowhead scout (red)", kArrowBones, {}, false, 0.9f};
inline constexpr Bone kEelBones[] = {{"eel_root", 0},       {"eel_head", 0.5f}, {"eel_seg1", 0.4f},
                                     {"eel_seg2", 0.35f}, {"eel_tail", 0.3f}};
inline constexpr Model kEel{"enemy_eel.qob", "ザコ_02 snake: segmented brass eel (green)", kEelBones, {}, false, 1.6f};
inline constexpr Bone kMothBones[] = {{"moth_root", 0}, {"moth_body", 0.55f}, {"moth_wing_near", 0}, {"moth_wing_far", 0}};
inline constexpr Model kMoth{"enemy_moth.qob", "ザコ_03 snake-stop-dash: clockwork moth (violet)", kMothBones, {}, false, 1.1f};
inline constexpr Bone kSwiftBones[] = {{"swift_root", 0},      {"swift_body", 0.5f}, {"swift_wing_near", 0},
                                       {"swift_wing_far", 0}, {"swift_tail", 0}};
inline constexpr Model kSwift{"enemy_swift.qob", "ザコ_07 arc: swept-wing swift (sky blue)", kSwiftBones, {}, false, 1.1f};
inline constexpr Bone kBeetleBones[] = {{"beetle_root", 0},      {"beetle_body", 0.65f}, {"beetle_shell_near", 0},
                                        {"beetle_shell_far", 0}, {"beetle_horn", 0}};
inline constexpr Model kBeetle{"enemy_beetle.qob", "ザコ_04 three ramped legs: armoured beetle (copper)", kBeetleBones, {}, false, 1.1f};
inline constexpr Bone kLanternBones[] = {{"lantern_root", 0}, {"lantern_body", 0.6f}, {"lantern_rotor", 0}};
inline constexpr Model kLantern{"enemy_lantern.qob", "ザコ_05 straight-stop-straight: rotor lantern (amber)", kLanternBones, {}, false, 1.0f};
inline constexpr Bone kBalloonBones[] = {{"balloon_root", 0}, {"balloon_hull", 0.75f}, {"balloon_gondola", 0.35f}, {"balloon_prop", 0}};
inline constexpr Model kBalloon{"enemy_balloon.qob", "ザコ_06 random points: small dirigible (crimson)", kBalloonBones, {}, false, 1.3f};
// Seen from above: place it with pitch 90 degrees (model +Y toward the
// viewer); the class turns it about its own Y.
inline constexpr Bone kHornetBones[] = {{"hornet_root", 0},     {"hornet_body", 0.5f}, {"hornet_wing_l", 0},
                                        {"hornet_wing_r", 0}, {"hornet_sting", 0}};
inline constexpr Model kHornet{"enemy_hornet.qob", "ザコ_08 pursuer: hornet, top view (yellow/black)", kHornetBones, {}, false, 1.1f};
inline constexpr Bone kCrabBones[] = {{"crab_root", 0},      {"crab_body", 0.8f}, {"crab_claw_near", 0},
                                      {"crab_claw_far", 0}, {"crab_legs", 0}};
inline constexpr Model kCrab{"enemy_crab.qob", "ザコ_09 three legs + motions: flying crab (orange)", kCrabBones, {}, false, 1.4f};
inline constexpr Bone kOwlBones[] = {{"owl_root", 0},   {"owl_body", 0.8f}, {"owl_wing_near", 0},
                                     {"owl_wing_far", 0}, {"owl_cannon", 0}, {"owl_head", 0}};
// muzzle: the cannon's mouth when aimed (F015, F016 of ザコ_10).
inline constexpr Attach kOwlAttach[] = {{"muzzle", -1.3f, -0.2f, 0}};
inline constexpr Model kOwl{"enemy_owl.qob", "ザコ_10 three legs + programme: owl automaton (silver/green)", kOwlBones, kOwlAttach, false, 1.5f};

// The boss "Leviathan" (ボス_01A), about 11 x 7 at scale 1: an armoured
// brass airship with a beam cannon at its nose, two funnel bays on its back
// and a folded sabre arm under its belly. Damage only through bone 2
// (the name the class looks for); the other spheres hurt the ship on
// contact.
inline constexpr Bone kBossBones[] = {
    {"boss_root", 0},                    // 0
    {"boss_hull", 1.9f},                 // 1
    // 2 the core, the only bone that takes damage: its sphere reaches a
    // little past the furnace window's rim, so a shot that grazes the glow
    // counts (the second form's bared core is scaled up with it).
    {"robo02Ajoint0201_HITB", 1.4f},
    {"boss_armour_top", 0},              // 3
    {"boss_armour_bottom", 0},           // 4
    {"boss_cannon", 0.8f},               // 5
    {"boss_gear", 0},                    // 6 the great wheel at the stern
    {"boss_bay_front", 0},               // 7
    {"boss_bay_rear", 0},                // 8
    {"boss_arm_shoulder", 0},            // 9
    {"boss_arm_elbow", 0},               // 10
    {"boss_arm_wrist", 0},               // 11
    {"boss_sabre", 0.6f},                // 12
    {"boss_sabre_tip", 0.6f},            // 13
    {"boss_fin_top", 0},                 // 14
    {"boss_fin_bottom", 0},              // 15
    {"boss_stern", 1.4f},                // 16
};
// funnel_bay_0/1: the two hatches the funnel pairs leave from (F001/F002,
// F003/F004); beam: the mouth of the cannon when it is run out for the
// beams (the beam chara draws from there by itself).
inline constexpr Attach kBossAttach[] = {
    {"funnel_bay_0", -0.35f, 1.9f, 0}, {"funnel_bay_1", 2.05f, 1.85f, 0}, {"beam", -6.1f, 0, 0}};
inline constexpr Model kBoss{"boss_leviathan.qob", "stage 3 boss, two forms", kBossBones, kBossAttach, false, 6.5f};
inline constexpr Bone kBossFunnelBones[] = {{"bfunnel_root", 0}, {"bfunnel_body", 0.5f}, {"bfunnel_ring", 0}};
inline constexpr Model kBossFunnel{"funnel_boss.qob", "boss funnel, first form (brass orb)", kBossFunnelBones, {}, false, 0.8f};
inline constexpr Bone kBossFunnel2Bones[] = {{"bfunnel2_root", 0}, {"bfunnel2_body", 0.5f}, {"bfunnel2_blades", 0}};
inline constexpr Model kBossFunnel2{"funnel_boss2.qob", "boss funnel, second form (crimson blade star)", kBossFunnel2Bones, {}, false, 0.8f};

// Effects (ザコ_爆破_00, エフェクト(追従)): each lives one motion.
inline constexpr Bone kExplosionBones[] = {{"boom_root", 0},  {"boom_core", 0},  {"boom_ring", 0},  {"boom_shard0", 0},
                                           {"boom_shard1", 0}, {"boom_shard2", 0}, {"boom_shard3", 0}, {"boom_shard4", 0}};
inline constexpr Model kExplosion{"fx_explosion.qob", "explosion with flying cog debris", kExplosionBones, {}, false, 1.5f};
inline constexpr Bone kExplosionBigBones[] = {
    {"bigboom_root", 0},   {"bigboom_core", 0},   {"bigboom_ring", 0},   {"bigboom_shard0", 0},
    {"bigboom_shard1", 0}, {"bigboom_shard2", 0}, {"bigboom_shard3", 0}, {"bigboom_shard4", 0},
    {"bigboom_shard5", 0}, {"bigboom_shard6", 0}, {"bigboom_shard7", 0}};
inline constexpr Model kExplosionBig{"fx_explosion_big.qob", "large explosion (boss, player death)", kExplosionBigBones, {}, false, 5.0f};
inline constexpr Bone kSparkBones[] = {{"spark_root", 0}, {"spark_ray0", 0}, {"spark_ray1", 0}, {"spark_ray2", 0}, {"spark_ray3", 0}};
inline constexpr Model kSpark{"fx_spark.qob", "muzzle flash / hit spark", kSparkBones, {}, true, 0.6f};
inline constexpr Bone kPuffBones[] = {{"puff_root", 0}, {"puff_ring", 0}};
inline constexpr Model kPuff{"fx_puff.qob", "steam puff (an enemy vanishing, the boss escaping)", kPuffBones, {}, false, 1.0f};

// Backdrop pieces: no hit spheres; place them at z -8 or further back.
// Skies and clouds are plain textured lambert (one pass, no ink); give the
// sky charas flag 12 so they take the unlit pass, the cheapest there is.
inline constexpr Bone kSkyBones[] = {{"sky_root", 0}};
inline constexpr Model kSky{"bg_sky.qob", "dusk sky panel 64 x 26 (stage 1; place at z -40)", kSkyBones, {}, false, 35.0f};
inline constexpr Model kSkyDay{"bg_sky_day.qob", "amber afternoon sky panel 64 x 26 (stage 2)", kSkyBones, {}, false, 35.0f};
inline constexpr Model kSkyNight{"bg_sky_night.qob", "night sky panel 64 x 26 (stage 3, the boss)", kSkyBones, {}, false, 35.0f};
// Twelve bright stars twinkle on their own bones; the rest sit on the root.
inline constexpr Bone kStarsBones[] = {{"stars_root", 0}, {"star_0", 0}, {"star_1", 0}, {"star_2", 0},  {"star_3", 0},
                                       {"star_4", 0},     {"star_5", 0}, {"star_6", 0}, {"star_7", 0},  {"star_8", 0},
                                       {"star_9", 0},     {"star_10", 0}, {"star_11", 0}};
inline constexpr Model kStars{"bg_stars.qob", "star field 40 x 18 (twinkles)", kStarsBones, {}, true, 22.0f};
inline constexpr Bone kCloudBones[] = {{"cloud_root", 0}};
inline constexpr Model kCloud{"bg_cloud.qob", "cloud bank 12 x 3", kCloudBones, {}, false, 6.5f};
inline constexpr Bone kGearBigBones[] = {{"gearbig_root", 0}, {"gearbig_wheel", 0}};
inline constexpr Model kGearBig{"bg_gear_big.qob", "large clockwork gear, radius 4", kGearBigBones, {}, false, 4.5f};
inline constexpr Bone kGearSmallBones[] = {{"gearsmall_root", 0}, {"gearsmall_wheel", 0}};
inline constexpr Model kGearSmall{"bg_gear_small.qob", "small clockwork gear, radius 2 (meshes with the large one)", kGearSmallBones, {}, false, 2.3f};

// ---------------------------------------------------------------- motions

#define BW_MOTION(id, file, model, purpose, frames, loops) inline constexpr Motion id{file, &model, purpose, frames, loops};
// Player ship (I020-I031, F011-F014): _l faces -X, _r faces +X.
BW_MOTION(kWrenNormalL, "wren_normal_l.qmo", kWren, "通常_L: idle, propeller turning", 60, true)
BW_MOTION(kWrenFwdStartL, "wren_fwd_start_l.qmo", kWren, "前進①_L: wings sweep back", 12, false)
BW_MOTION(kWrenFwdLoopL, "wren_fwd_loop_l.qmo", kWren, "前進②_L: swept, fast propeller", 30, true)
BW_MOTION(kWrenFwdEndL, "wren_fwd_end_l.qmo", kWren, "前進③_L: wings back out", 12, false)
BW_MOTION(kWrenBackStartL, "wren_back_start_l.qmo", kWren, "後進①_L: nose up, wings spread", 12, false)
BW_MOTION(kWrenBackLoopL, "wren_back_loop_l.qmo", kWren, "後進②_L: braking", 30, true)
BW_MOTION(kWrenBackEndL, "wren_back_end_l.qmo", kWren, "後進③_L: level again", 12, false)
BW_MOTION(kWrenTurnL, "wren_turn_l.qmo", kWren, "振向_L: turn from +X to -X", 20, false)
BW_MOTION(kWrenNormalR, "wren_normal_r.qmo", kWren, "通常_R", 60, true)
BW_MOTION(kWrenFwdStartR, "wren_fwd_start_r.qmo", kWren, "前進①_R", 12, false)
BW_MOTION(kWrenFwdLoopR, "wren_fwd_loop_r.qmo", kWren, "前進②_R", 30, true)
BW_MOTION(kWrenFwdEndR, "wren_fwd_end_r.qmo", kWren, "前進③_R", 12, false)
BW_MOTION(kWrenBackStartR, "wren_back_start_r.qmo", kWren, "後進①_R", 12, false)
BW_MOTION(kWrenBackLoopR, "wren_back_loop_r.qmo", kWren, "後進②_R", 30, true)
BW_MOTION(kWrenBackEndR, "wren_back_end_r.qmo", kWren, "後進③_R", 12, false)
BW_MOTION(kWrenTurnR, "wren_turn_r.qmo", kWren, "振向_R: turn from -X to +X", 20, false)
BW_MOTION(kWrenSimpleFly, "wren_simple_fly.qmo", kWrenSimple, "propeller turning", 30, true)
BW_MOTION(kWrenFunnelSpin, "funnel_wren_spin.qmo", kWrenFunnel, "rotor turning (I011)", 30, true)
// Shots (I011).
BW_MOTION(kMissileSpin, "missile_spin.qmo", kMissile, "fins turning", 20, true)
BW_MOTION(kLaserPulse, "laser_pulse.qmo", kLaser, "laser shimmer", 12, true)
BW_MOTION(kWinderSpin, "winder_spin.qmo", kWinder, "coil spinning", 16, true)
BW_MOTION(kOrbPulse, "orb_pulse.qmo", kOrb, "glow pulsing", 20, true)
BW_MOTION(kBombSpin, "bomb_spin.qmo", kBomb, "bomb tumbling", 40, true)
BW_MOTION(kDartSpin, "dart_spin.qmo", kDart, "fins turning", 20, true)
BW_MOTION(kBeamPulse, "beam_pulse.qmo", kBeam, "beam grows out of the cannon, then shimmers", 24, true)
// Enemies (I011 of ザコ_00-08, funnels).
BW_MOTION(kCogSpin, "cog_spin.qmo", kCog, "wheel turning", 48, true)
BW_MOTION(kArrowFlap, "arrow_flap.qmo", kArrow, "fins beating", 24, true)
BW_MOTION(kEelSwim, "eel_swim.qmo", kEel, "body undulating", 48, true)
BW_MOTION(kMothFlap, "moth_flap.qmo", kMoth, "wings flapping", 24, true)
BW_MOTION(kSwiftFlap, "swift_flap.qmo", kSwift, "wings beating, tail steering", 30, true)
BW_MOTION(kBeetleBuzz, "beetle_buzz.qmo", kBeetle, "shell ajar, horn bobbing", 20, true)
BW_MOTION(kLanternSpin, "lantern_spin.qmo", kLantern, "rotor turning, body bobbing", 30, true)
BW_MOTION(kBalloonProp, "balloon_prop.qmo", kBalloon, "propeller turning, gondola swaying", 60, true)
BW_MOTION(kHornetBuzz, "hornet_buzz.qmo", kHornet, "wings buzzing, sting twitching", 8, true)
// ザコ_09 (I016-I023).
BW_MOTION(kCrabCruise1, "crab_cruise1.qmo", kCrab, "直進1: legs trailing (loop)", 30, true)
BW_MOTION(kCrabBrake, "crab_brake.qmo", kCrab, "減速1: legs swing forward (once)", 16, false)
BW_MOTION(kCrabHover, "crab_hover.qmo", kCrab, "減速2: hovering, claws ready (loop)", 40, true)
BW_MOTION(kCrabRise, "crab_rise.qmo", kCrab, "加速1: claws open (once)", 14, false)
BW_MOTION(kCrabCruise2, "crab_cruise2.qmo", kCrab, "直進2: claws open, drifting (loop)", 40, true)
BW_MOTION(kCrabFire, "crab_fire.qmo", kCrab, "発射: claws snap (once)", 12, false)
BW_MOTION(kCrabDash, "crab_dash.qmo", kCrab, "加速2: tucks in (once)", 14, false)
BW_MOTION(kCrabCruise3, "crab_cruise3.qmo", kCrab, "直進3: tucked, legs streaming (loop)", 20, true)
// ザコ_10 (I016, I018, I019, I022, I023, I025, I026, I027).
BW_MOTION(kOwlArrive, "owl_arrive.qmo", kOwl, "0101: gliding in, wings wide (loop)", 40, true)
BW_MOTION(kOwlLand, "owl_land.qmo", kOwl, "0102: wings fold (once)", 16, false)
BW_MOTION(kOwlAim, "owl_aim.qmo", kOwl, "0201: cannon out, head turns (once)", 16, false)
BW_MOTION(kOwlFire, "owl_fire.qmo", kOwl, "発砲: recoil (once)", 10, false)
BW_MOTION(kOwlReady, "owl_ready.qmo", kOwl, "0202: aiming, head bobbing (loop)", 30, true)
BW_MOTION(kOwlStow, "owl_stow.qmo", kOwl, "0203: cannon in (once)", 16, false)
BW_MOTION(kOwlLeave, "owl_leave.qmo", kOwl, "0301: wings open (once)", 16, false)
BW_MOTION(kOwlFlee, "owl_flee.qmo", kOwl, "0302: flapping away (loop)", 20, true)
// Boss (A000-A005, I028) and its funnels (I011).
BW_MOTION(kBossNeutral, "boss_neutral.qmo", kBoss, "A000[0] neutral: hover, wheel turning", 120, true)
BW_MOTION(kBossFwdStart, "boss_fwd_start.qmo", kBoss, "A001[0] forward start: nose dips", 16, false)
BW_MOTION(kBossFwdLoop, "boss_fwd_loop.qmo", kBoss, "A001[1] forward (also the entry)", 40, true)
BW_MOTION(kBossFwdStop, "boss_fwd_stop.qmo", kBoss, "A001[2] forward stop", 16, false)
BW_MOTION(kBossBackStart, "boss_back_start.qmo", kBoss, "A002[0] backward start: nose rises", 16, false)
BW_MOTION(kBossBackLoop, "boss_back_loop.qmo", kBoss, "A002[1] backward (also the escape)", 40, true)
BW_MOTION(kBossBackStop, "boss_back_stop.qmo", kBoss, "A002[2] backward stop", 16, false)
BW_MOTION(kBossBeamBefore, "boss_beam_before.qmo", kBoss, "A003[0] cannon extends, armour opens (charge)", 40, false)
BW_MOTION(kBossBeamAfter, "boss_beam_after.qmo", kBoss, "A003[1] recoil after each beam", 20, false)
BW_MOTION(kBossBeamClose, "boss_beam_close.qmo", kBoss, "A003[2] cannon retracts", 24, false)
BW_MOTION(kBossFunnelStart, "boss_funnel_start.qmo", kBoss, "A004[0] bays open", 20, false)
BW_MOTION(kBossFunnelLoop, "boss_funnel_loop.qmo", kBoss, "A004[1] bays open, releasing", 30, true)
BW_MOTION(kBossFunnelClose, "boss_funnel_close.qmo", kBoss, "A004[2] bays close", 20, false)
BW_MOTION(kBossSabreWindup, "boss_sabre_windup.qmo", kBoss, "A005[0] sabre arm unfolds and draws back", 40, false)
BW_MOTION(kBossSabreDashStart, "boss_sabre_dash_start.qmo", kBoss, "A005[1] lunges, sabre forward", 12, false)
BW_MOTION(kBossSabreDash, "boss_sabre_dash.qmo", kBoss, "A005[2] dash, sabre levelled (loop)", 20, true)
BW_MOTION(kBossSabreStrike, "boss_sabre_strike.qmo", kBoss, "A005[3] strike: a great downward sweep", 24, false)
BW_MOTION(kBossSabreTurn, "boss_sabre_turn.qmo", kBoss, "A005[4] turns back, arm folding", 24, false)
BW_MOTION(kBossForm2Wait, "boss_form2_wait.qmo", kBoss, "I028 second form: armour blown open, core bare, sabre out (loop)", 60, true)
BW_MOTION(kBossFunnelSpin, "bfunnel_spin.qmo", kBossFunnel, "ring turning", 40, true)
BW_MOTION(kBossFunnel2Spin, "bfunnel2_spin.qmo", kBossFunnel2, "blades spinning", 20, true)
// Effects (I000 of the effect classes): played once.
BW_MOTION(kExplosionBurst, "explosion_burst.qmo", kExplosion, "fireball swells, cogs fly, all shrink away", 36, false)
BW_MOTION(kExplosionBigBurst, "explosion_big_burst.qmo", kExplosionBig, "large burst", 72, false)
BW_MOTION(kSparkFlash, "spark_flash.qmo", kSpark, "flash", 10, false)
BW_MOTION(kPuffFade, "puff_fade.qmo", kPuff, "steam ring widening", 28, false)
// Backdrop.
BW_MOTION(kStarsTwinkle, "stars_twinkle.qmo", kStars, "twinkling", 90, true)
BW_MOTION(kGearBigTurn, "gear_big_turn.qmo", kGearBig, "turning (one tooth per 30 frames)", 30, true)
BW_MOTION(kGearSmallTurn, "gear_small_turn.qmo", kGearSmall, "turning against the large gear", 30, true)
#undef BW_MOTION

// ---------------------------------------------------------------- sounds

inline constexpr Sound kSeShot{"se_shot.ogg", "player normal shot", false, false};
inline constexpr Sound kSeMissile{"se_missile.ogg", "player missiles (5-way, homing)", false, false};
inline constexpr Sound kSeLaser{"se_laser.ogg", "player laser", false, false};
inline constexpr Sound kSeWinder{"se_winder.ogg", "player winder", false, false};
inline constexpr Sound kSeFunnel{"se_funnel.ogg", "player funnels launch / shoot", false, false};
inline constexpr Sound kSeWeapon{"se_weapon.ogg", "weapon change", false, false};
inline constexpr Sound kSeSpeed{"se_speed.ogg", "speed change", false, false};
inline constexpr Sound kSeTurn{"se_turn.ogg", "ship turns round", false, false};
inline constexpr Sound kSeHit{"se_hit.ogg", "an enemy is hit (not destroyed)", false, false};
inline constexpr Sound kSeExplosion{"se_explosion.ogg", "an enemy explodes", false, false};
inline constexpr Sound kSeExplosionBig{"se_explosion_big.ogg", "the boss or the player ship explodes", false, false};
inline constexpr Sound kSePlayerHit{"se_player_hit.ogg", "the player ship is hit", false, false};
inline constexpr Sound kSeExtend{"se_extend.ogg", "extra life", false, false};
inline constexpr Sound kSeWarning{"se_warning.ogg", "boss warning siren (about 3 s)", false, false};
inline constexpr Sound kSeBeamCharge{"se_beam_charge.ogg", "boss: before the beams", false, false};
inline constexpr Sound kSeBeam{"se_beam.ogg", "boss: each beam", false, false};
inline constexpr Sound kSeFunnelCall{"se_funnel_call.ogg", "boss: before a funnel release", false, false};
inline constexpr Sound kSeFunnelRelease{"se_funnel_release.ogg", "boss: each funnel pair", false, false};
inline constexpr Sound kSeSabreWindup{"se_sabre_windup.ogg", "boss: sabre wind-up", false, false};
inline constexpr Sound kSeSabreDash{"se_sabre_dash.ogg", "boss: sabre dash", false, false};
inline constexpr Sound kSeBossHit{"se_boss_hit.ogg", "boss: a damaging hit", false, false};
inline constexpr Sound kSeCursor{"se_cursor.ogg", "menu cursor", false, false};
inline constexpr Sound kSeDecide{"se_decide.ogg", "menu decide", false, false};
inline constexpr Sound kSeCancel{"se_cancel.ogg", "menu cancel", false, false};
inline constexpr Sound kSePause{"se_pause.ogg", "pause", false, false};
inline constexpr Sound kSeVolume{"se_volume.ogg", "options: effect volume test", false, false};
inline constexpr Sound kBgmOpening{"bgm_opening.ogg", "opening music", true, true};
inline constexpr Sound kBgmStage1{"bgm_stage1.ogg", "stage 1 music", true, true};
inline constexpr Sound kBgmStage2{"bgm_stage2.ogg", "stage 2 music", true, true};
inline constexpr Sound kBgmStage3{"bgm_stage3.ogg", "stage 3 music", true, true};
inline constexpr Sound kBgmBoss{"bgm_boss.ogg", "boss music", true, true};
inline constexpr Sound kBgmEnding{"bgm_ending.ogg", "ending music", true, true};
inline constexpr Sound kBgmOptions{"bgm_options.ogg", "options music", true, true};

// ---------------------------------------------------------------- tables

std::span<const Model* const> Models();
std::span<const Motion* const> Motions();
std::span<const Sound* const> Sounds();

// Every model, motion and sound file above, named as the game requests them
// ("ArcFiles\STGData\model\wren.qob", ...). Deterministic.
std::vector<ArcFile> DemoArtFiles();
// The same files given to the demo builder (tables are the caller's), or
// appended to a file list.
void AddDemoArt(DemoBuilder& b);
void AddDemoArt(std::vector<ArcFile>* files);

}  // namespace tools::art
