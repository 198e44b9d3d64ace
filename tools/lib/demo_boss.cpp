// The boss "Leviathan" and its funnels: an armoured clockwork airship with
// a beam cannon in its nose, funnel bays on its back and a sabre arm folded
// under its belly. Its second form shows in its own motions: the armour
// thrown open, the core bared and the sabre out.
#include <cmath>

#include "tools/lib/demo_model_parts.h"

namespace tools::art {

namespace {

constexpr float kTau = 2.0f * plat::kPi;
constexpr float kBossLean = 16.0f;
constexpr uint32_t kBronze = 0xA07838, kArmour = 0x7A2424, kArmourDark = 0x4E1616, kCore = 0xFFB028;

// Each value is the index into kBossBones, the bone number given to St and as a parent, and the
// slot in the Frame that BossPose fills. MakeBoss drops the number AddBone returns, so its bone
// calls have to follow this order exactly.
enum BossBone {
  kRoot, kHull, kCoreBone, kArmourTop, kArmourBottom, kCannon, kGearBone, kBayFront, kBayRear,
  kShoulder, kElbow, kWrist, kSabre, kSabreTip, kFinTop, kFinBottom, kStern
};

// St ties each part to a material, a colour and a bone, and a part moves only with its bone. The
// nose points along -x, the back along +y and the near flank along +z.
ModelKit MakeBoss() {
  ModelKit k;
  const int metal = k.AddMaterial("brass", {Ramp::Metal, 0.06f, 0.6f, 18, 0.35f});
  const int armour = k.AddMaterial("armour", {Ramp::Metal, 0.06f, 0.45f, 14, 0.35f});
  const int glow = k.AddMaterial("glow", {Ramp::Flat, 0.0f, 0.0f, 1, 0});
  const int lamp = k.AddMaterial("lamp", {Ramp::Flat, 0.05f, 0.0f, 1, 0});
  const int blade = k.AddMaterial("blade", {Ramp::Metal, 0.05f, 1.0f, 40, 0.5f});
  // Name and hit radius come from the shared table, the rest position from here. Positions are in
  // model space, not offsets from the parent: the elbow ball below is drawn at the same point as
  // the elbow bone, though its parent is the shoulder.
  auto bone = [&](const Bone& b, int parent, Vec3 p) { return k.AddBone(b.name, parent, p, b.hitRadius); };
  const auto& B = kBossBones;
  bone(B[kRoot], -1, {0, 0, 0});
  bone(B[kHull], kRoot, {0, 0, 0});
  bone(B[kCoreBone], kHull, {-2.2f, -0.3f, 0});
  bone(B[kArmourTop], kHull, {-1.3f, 1.6f, 0});
  bone(B[kArmourBottom], kHull, {-1.3f, -1.6f, 0});
  bone(B[kCannon], kHull, {-4.2f, 0, 0});
  bone(B[kGearBone], kHull, {2.6f, -0.1f, 0});
  bone(B[kBayFront], kHull, {-0.9f, 1.55f, 0});
  bone(B[kBayRear], kHull, {1.5f, 1.5f, 0});
  bone(B[kShoulder], kHull, {0.6f, -1.3f, 1.3f});
  bone(B[kElbow], kShoulder, {-0.8f, -2.0f, 1.35f});
  bone(B[kWrist], kElbow, {-2.0f, -2.0f, 1.35f});
  bone(B[kSabre], kWrist, {-3.7f, -2.0f, 1.35f});
  bone(B[kSabreTip], kSabre, {-5.1f, -2.0f, 1.35f});
  bone(B[kFinTop], kHull, {3.3f, 1.2f, 0});
  bone(B[kFinBottom], kHull, {3.3f, -1.2f, 0});
  bone(B[kStern], kHull, {3.9f, 0, 0});
  k.SetRootPose(Present(kBossLean));

  // Hull: a turned brass body, a little flattened.
  k.Lathe(St(metal, kBrass, kHull),
          {{-4.3f, 0.0f}, {-4.2f, 0.55f}, {-3.8f, 1.05f}, {-3.1f, 1.45f}, {-2.0f, 1.72f}, {-0.6f, 1.82f}, {1.0f, 1.78f},
           {2.3f, 1.6f}, {3.3f, 1.25f}, {4.1f, 0.8f}, {4.5f, 0.35f}, {4.6f, 0.0f}},
          22, S(1, 0.86f, 0.92f),
          {kIron, kBronze, kBrass, kArmourDark, kBrass, kBrass, kBronze, kBrass, kIron, kBrassDark, kIron});
  // Rivet rows and portholes along the flank.
  for (int i = 0; i < 9; ++i) {
    // Rivets run from x = -2.6 to 3.4. Portholes take only i = 2, 3, 5, 6 and 7.
    const float x = -2.6f + 0.75f * float(i);
    k.Ellipsoid(St(metal, kBrassLight, kHull), {x, 0.55f, 1.52f}, {0.07f, 0.07f, 0.05f}, 6, 3);
    if (i > 1 && i < 8 && i != 4)
      k.Lathe(St(lamp, 0xFFE08A, kHull), {{0, 0.2f}, {0.06f, 0.2f}}, 10, Ry(Deg(-90)) * T(x, -0.05f, 1.48f));
  }
  // Keel and belly ribs.
  k.RoundBox(St(metal, kIron, kHull), {0.2f, -1.5f, 0}, {3.4f, 0.16f, 0.2f}, 0.6f);
  for (int i = 0; i < 4; ++i)
    k.RoundBox(St(metal, kBrassDark, kHull), {-1.4f + 1.1f * float(i), -1.32f, 0}, {0.12f, 0.25f, 1.15f}, 0.6f);
  // The core: a furnace window on the near flank.
  k.Lathe(St(metal, kBrassDark, kCoreBone), {{-0.05f, 0.95f}, {0.12f, 1.02f}, {0.2f, 0.8f}}, 20,
          Ry(Deg(-90)) * T(-2.2f, -0.3f, 1.25f));
  k.Ellipsoid(St(glow, kCore, kCoreBone), {-2.2f, -0.3f, 1.3f}, {0.78f, 0.78f, 0.3f}, 18, 8);
  k.Ellipsoid(St(glow, 0xFFF4C0, kCoreBone), {-2.2f, -0.3f, 1.52f}, {0.38f, 0.38f, 0.14f}, 14, 6);
  // Each bar is centred on the window, so four bars 45 degrees apart make a grille of eight
  // spokes.
  for (int i = 0; i < 4; ++i)
    k.RoundBox(St(metal, kIron, kCoreBone), {0, 0, 0}, {0.85f, 0.04f, 0.04f}, 0.5f,
               Rz(Deg(45.0f * float(i))) * T(-2.2f, -0.3f, 1.62f), 1);
  // Armour: a crimson visor over the nose and a jaw below it, with a slit
  // between them where the core glows through; the second form throws them
  // open.
  const std::vector<Vec2> cowl = {{-4.35f, 0.7f}, {-3.9f, 1.22f}, {-3.1f, 1.62f}, {-2.2f, 1.88f}, {-1.3f, 1.96f}};
  const Matrix flat = S(1, 0.9f, 0.96f);
  // The visor covers -80 to 72 degrees and the jaw 112 to 260, which leaves one slit of 40 degrees
  // and, from 260 round to 280, another of 20. The brass bands below repeat these angles and must
  // change with them.
  k.Lathe(St(armour, kArmour, kArmourTop), cowl, 16, flat, {kArmourDark, kArmour, kArmour, kArmour}, Deg(-80), Deg(72));
  k.Lathe(St(armour, kArmour, kArmourBottom), cowl, 16, flat, {kArmourDark, kArmour, kArmour, kArmour}, Deg(112), Deg(260));
  k.Lathe(St(metal, kBrassLight, kArmourTop), {{-1.42f, 2.0f}, {-1.22f, 2.0f}}, 16, flat, {}, Deg(-80), Deg(72));
  k.Lathe(St(metal, kBrassLight, kArmourBottom), {{-1.42f, 2.0f}, {-1.22f, 2.0f}}, 16, flat, {}, Deg(112), Deg(260));
  for (int i = 0; i < 5; ++i) {
    // Angle 0 is the top, and the rivets sit at -60, -30, 0, 30 and 60 degrees, inside the visor's
    // arc. The factors 0.9 and 0.96 repeat the flattening in flat, so the row follows the same
    // oval as the shell.
    const float a = Deg(-60.0f + 30.0f * float(i));
    k.Ellipsoid(St(metal, kBrassLight, kArmourTop), {-2.5f, 1.93f * 0.9f * std::cos(a), 1.93f * 0.96f * std::sin(a)},
                {0.08f, 0.08f, 0.08f}, 6, 3);
  }
  k.Extrude(St(armour, kArmourDark, kArmourTop), {{-2.3f, 1.6f}, {-1.6f, 2.55f}, {-1.2f, 1.75f}}, 0.25f, 0.06f);
  // The beam cannon in the nose.
  k.Lathe(St(metal, kSteelDark, kCannon), {{-5.0f, 0.38f}, {-4.85f, 0.45f}, {-4.7f, 0.32f}, {-3.6f, 0.36f}, {-3.4f, 0.5f}},
          16, Matrix(), {kBrassDark, kSteelDark, kSteel, kBrassDark});
  k.Lathe(St(glow, 0xE0A0FF, kCannon), {{-5.02f, 0.0f}, {-5.0f, 0.3f}}, 12, Matrix());
  // The great wheel on the near flank, and its twin beyond.
  for (float z : {1.55f, -1.55f}) {
    k.Gear(St(metal, kSteel, kGearBone), 14, 1.25f, 1.05f, 0.45f, 0.18f, T(2.6f, -0.1f, z));
    for (int s = 0; s < 6; ++s)
      k.RoundBox(St(metal, kBronze, kGearBone), {0.75f, 0, 0}, {0.32f, 0.07f, 0.06f}, 0.5f,
                 Rz(Deg(60.0f * float(s))) * T(2.6f, -0.1f, z), 1);
    k.Lathe(St(metal, kBrassDark, kGearBone), {{-0.12f, 0.3f}, {0.12f, 0.3f}}, 12, Ry(Deg(-90)) * T(2.6f, -0.1f, z));
  }
  // Funnel bays: domed hatches on the back.
  const int bays[2] = {kBayFront, kBayRear};
  // These repeat the x of the bay bones and must stay equal to them. The dome's centre lies 0.55
  // further along x, so the bone acts as a hinge, while the ring on kHull keeps still.
  const float bayX[2] = {-0.9f, 1.5f};
  for (int b = 0; b < 2; ++b) {
    k.Lathe(St(metal, kBrassDark, kHull), {{-0.25f, 0.62f}, {0.05f, 0.62f}}, 14, Rz(Deg(90)) * T(bayX[b], 1.3f, 0));
    k.Ellipsoid(St(metal, kBrass, bays[b]), {0, 0, 0}, {0.58f, 0.32f, 0.58f}, 14, 6, T(bayX[b] + 0.55f, 1.55f, 0) * Matrix());
    k.Lathe(St(lamp, 0x70E8FF, bays[b]), {{0.22f, 0.14f}, {0.3f, 0.0f}}, 8, Rz(Deg(90)) * T(bayX[b] + 0.55f, 1.55f, 0));
  }
  // Smokestacks and the bridge.
  for (int s = 0; s < 2; ++s) {
    const float x = 0.2f + 0.55f * float(s);
    k.Lathe(St(metal, kBronze, kHull), {{1.2f, 0.24f}, {2.5f, 0.2f}, {2.65f, 0.28f}, {2.8f, 0.26f}}, 12,
            Rz(Deg(90)) * T(x, 0, -0.2f), {kBronze, kIron, kIron});
  }
  k.RoundBox(St(metal, kBrassDark, kHull), {-2.5f, 1.75f, 0}, {0.5f, 0.28f, 0.45f}, 0.4f);
  for (int w = 0; w < 3; ++w)
    k.RoundBox(St(lamp, 0xFFE08A, kHull), {-2.8f + 0.3f * float(w), 1.82f, 0.45f}, {0.09f, 0.09f, 0.02f}, 0.4f, Matrix(), 1);
  // Tail fins and the stern screw.
  k.Extrude(St(armour, kArmour, kFinTop), {{2.4f, 1.1f}, {4.0f, 1.0f}, {5.4f, 3.3f}, {4.3f, 3.4f}}, 0.22f, 0.07f);
  k.Extrude(St(armour, kArmourDark, kFinTop), {{3.6f, 1.6f}, {4.1f, 1.6f}, {4.9f, 2.9f}, {4.5f, 2.95f}}, 0.3f, 0.04f);
  k.Extrude(St(armour, kArmour, kFinBottom), {{2.4f, -1.1f}, {4.3f, -3.0f}, {5.3f, -2.9f}, {4.0f, -1.0f}}, 0.22f, 0.07f);
  for (float z : {1.0f, -1.0f})
    k.Extrude(St(armour, kArmourDark, kFinTop), {{3.3f, 0.0f}, {4.4f, 0.0f}, {5.0f, 1.4f * z}, {4.2f, 1.4f * z}}, 0.14f,
              0.04f, Rx(Deg(90)));
  k.Lathe(St(metal, kBrassDark, kStern), {{4.5f, 0.3f}, {4.8f, 0.22f}, {4.9f, 0.0f}}, 10, Matrix());
  // The factors apply from left to right: the blade is twisted 20 degrees about its own length,
  // turned to its place round the shaft, and only then moved to x = 4.8.
  for (int b = 0; b < 3; ++b)
    k.RoundBox(St(metal, kBrassLight, kStern), {0, 0.55f, 0}, {0.06f, 0.5f, 0.18f}, 0.6f,
               Ry(Deg(20)) * Rx(Deg(120.0f * float(b))) * T(4.8f, 0, 0), 1);
  // The sabre arm: shoulder, forearm, a clawed wrist and the blade.
  const float az = 1.35f;
  k.Ellipsoid(St(metal, kBronze, kShoulder), {0.6f, -1.3f, az}, {0.55f, 0.55f, 0.45f}, 12, 8);
  // The upper arm is drawn along +x, turned to face the nose and dipped by about 26.6 degrees, the
  // slope from the shoulder (0.6, -1.3) to the elbow (-0.8, -2.0). Moving either bone means
  // working this out again.
  k.Lathe(St(armour, kArmour, kShoulder), {{0, 0.36f}, {0.8f, 0.34f}, {1.45f, 0.26f}}, 12,
          Ry(Deg(180)) * Rz(std::atan2(0.7f, 1.4f)) * T(0.6f, -1.3f, az), {kArmour, kArmourDark});
  k.Ellipsoid(St(metal, kBrass, kElbow), {-0.8f, -2.0f, az}, {0.36f, 0.36f, 0.36f}, 10, 6);
  k.Lathe(St(metal, kBrassDark, kElbow), {{0, 0.28f}, {1.25f, 0.24f}}, 10, Ry(Deg(180)) * T(-0.8f, -2.0f, az));
  k.RoundBox(St(metal, kIron, kWrist), {-2.2f, -2.0f, az}, {0.32f, 0.4f, 0.34f}, 0.5f);
  k.RoundBox(St(metal, kBrassLight, kSabre), {-2.55f, -2.0f, az}, {0.1f, 0.5f, 0.24f}, 0.5f);
  k.Extrude(St(blade, 0xC8D8E4, kSabre),
            {{-2.6f, 0.18f}, {-5.0f, 0.3f}, {-6.1f, 0.0f}, {-5.0f, -0.16f}, {-2.6f, -0.16f}}, 0.12f, 0.05f,
            T(0, -2.0f, az));
  k.Extrude(St(glow, 0x90F0FF, kSabre), {{-2.7f, -0.14f}, {-5.0f, -0.14f}, {-6.05f, -0.02f}, {-5.0f, -0.26f}, {-2.7f, -0.26f}},
            0.08f, 0.01f, T(0, -2.0f, az));
  return k;
}

// Every pose of the boss from a few dials.
struct BossDials {
  // Has to stay the first field, and the others plain floats: Lerp walks the whole struct as a run
  // of floats from here.
  float fold = 1;      // sabre arm: 1 stowed under the belly, 0 reaching forward
  float raise = 0;     // sabre lifted (degrees at the shoulder, up is positive)
  float armour = 0;    // 0 closed, 1 thrown open
  float cannon = 0;    // 0 in, 1 run out
  float bays = 0;      // 0 shut, 1 open
  float pitch = 0;     // degrees, nose down positive
  float bob = 0;       // units
  float surge = 0;     // units along x
  float core = 1;      // core scale
  float fins = 0;      // rudder swing, degrees
  float wheel = 0;     // radians
  float screw = 0;     // radians
};

// Each dial is written as an absolute value, so the order of the lines does not matter. Wrist,
// sabre and tip get nothing and ride stiffly on the forearm.
void BossPose(Frame& p, const BossDials& d) {
  p[kHull].rot.z = Deg(d.pitch);
  p[kHull].move = {d.surge, d.bob, 0};
  const float c = d.core;
  p[kCoreBone].scale = {c, c, c};
  // The visor swings up and the jaw down, and both slide back along +x as they part. At 0.25, as
  // in Charged, they turn -10.5 and 9 degrees.
  p[kArmourTop].rot.z = Deg(-42.0f * d.armour);
  p[kArmourTop].move = {0.3f * d.armour, 0.35f * d.armour, 0};
  p[kArmourBottom].rot.z = Deg(36.0f * d.armour);
  p[kArmourBottom].move = {0.25f * d.armour, -0.3f * d.armour, 0};
  p[kCannon].move.x = -1.1f * d.cannon;
  p[kGearBone].rot.z = d.wheel;
  p[kBayFront].rot.z = Deg(-70.0f * d.bays);
  p[kBayRear].rot.z = Deg(-70.0f * d.bays);
  p[kStern].rot.x = d.screw;
  p[kFinTop].rot.y = Deg(d.fins);
  p[kFinBottom].rot.y = Deg(-d.fins);
  // Stowed, the upper arm lies back along the belly and the forearm folds
  // forward under it, so the blade rests along the keel.
  p[kShoulder].rot.z = Deg(150.0f * d.fold - d.raise);
  // The elbow turns on top of the shoulder, so the forearm's angle is the sum of the two. Stowed,
  // that is 150 - 145 = 5 degrees, almost straight forward. At fold 0 and raise 70 it is -70 + 21
  // = -49, which points the blade up by 49 degrees.
  p[kElbow].rot.z = Deg(-145.0f * d.fold + 0.3f * d.raise);
}

// The base that the other poses start from and then overwrite. As t goes from 0 to 1 the screw
// makes four full turns per cycle and the wheel moves on by two of its 14 teeth. Pitch is set a
// quarter cycle apart from the bob.
BossDials Idle(float t, float cycles = 1.0f) {
  BossDials d;
  d.bob = 0.14f * Wave(t, cycles);
  d.pitch = 1.5f * Wave(t, cycles, 0.25f);
  d.wheel = kTau * (2.0f / 14.0f) * t * cycles;
  d.screw = kTau * 4.0f * t * cycles;
  d.fins = 4.0f * Wave(t, cycles, 0.1f);
  return d;
}

BossDials Form2(float t) {
  BossDials d = Idle(t);
  d.armour = 1;
  d.fold = 0.15f;
  d.raise = 40.0f + 6.0f * Wave(t, 1, 0.2f);
  d.core = 1.35f + 0.08f * Wave(t, 2);
  d.wheel *= 2.0f;
  return d;
}

// Angles are blended as plain numbers, with no wrap at a full turn. A dial added to BossDials is
// picked up here by itself as long as it is a float.
BossDials Lerp(const BossDials& a, const BossDials& b, float u) {
  BossDials d;
  const float* pa = &a.fold;
  const float* pb = &b.fold;
  float* pd = &d.fold;
  for (size_t i = 0; i < sizeof(BossDials) / sizeof(float); ++i) pd[i] = Mix(pa[i], pb[i], u);
  return d;
}

BossDials Forward(float t) {
  BossDials d = Idle(t, 2);
  d.pitch = 6.0f;
  d.fins = 8.0f * Wave(t, 2);
  // Two idle cycles give 8 turns of the screw, and 1.5 times that is 12, still a whole number, so
  // the screw ends the loop where it began.
  d.screw *= 1.5f;
  return d;
}
BossDials Backward(float t) {
  BossDials d = Idle(t, 2);
  d.pitch = -5.0f;
  d.screw *= -0.5f;
  return d;
}
BossDials Charged(float t) {
  BossDials d = Idle(t);
  d.cannon = 1;
  d.armour = 0.25f;
  d.core = 1.2f;
  return d;
}
BossDials Bays(float t) {
  BossDials d = Idle(t);
  d.bays = 1;
  return d;
}
// The sabre poses of the second form.
BossDials Ready(float t) {  // drawn back, blade high
  BossDials d = Form2(t);
  d.fold = 0.0f;
  d.raise = 70.0f;
  return d;
}
BossDials Lunge(float t) {  // levelled forward
  BossDials d = Form2(t);
  d.fold = 0.0f;
  d.raise = 8.0f + 3.0f * Wave(t, 2);
  d.pitch = 7.0f;
  d.fins = 10.0f * Wave(t, 2);
  return d;
}

// Picks the motion by address, so mo must be the declared object itself; a copy with equal
// contents would match nothing and get the still pose at the end. Start and stop motions blend
// between the poses of their neighbours, so that one can follow the other without a jump.
MotionSpec BossFn(const Skeleton& s, const Motion& mo) {
  const int n = mo.frames;
  // Hands each fn three clocks: u is the eased progress through the motion, v the same progress
  // without easing, and t the time MakeMotion supplies for waves and wheels.
  auto make = [&](auto fn) {
    return MakeMotion(s, n, [&](int f, float t, Frame& p) { BossPose(p, fn(Smooth(Once(f, n)), Once(f, n), t)); });
  };
  if (&mo == &kBossNeutral) return make([](float, float, float t) { return Idle(t); });
  if (&mo == &kBossFwdStart) return make([](float u, float, float t) { return Lerp(Idle(t), Forward(t), u); });
  if (&mo == &kBossFwdLoop) return make([](float, float, float t) { return Forward(t); });
  if (&mo == &kBossFwdStop) return make([](float u, float, float t) { return Lerp(Forward(t), Idle(t), u); });
  if (&mo == &kBossBackStart) return make([](float u, float, float t) { return Lerp(Idle(t), Backward(t), u); });
  if (&mo == &kBossBackLoop) return make([](float, float, float t) { return Backward(t); });
  if (&mo == &kBossBackStop) return make([](float u, float, float t) { return Lerp(Backward(t), Idle(t), u); });
  if (&mo == &kBossBeamBefore)
    return make([](float u, float, float t) {
      BossDials d = Lerp(Idle(t), Charged(t), u);
      // The factor u lets the shudder grow from nothing, so the motion still begins on the idle
      // pose.
      d.surge = 0.05f * Wave(t, 10) * u;  // shudder as it charges
      d.core += 0.1f * Wave(t, 6) * u;
      return d;
    });
  if (&mo == &kBossBeamAfter)
    return make([](float, float v, float t) {
      BossDials d = Charged(t);
      // Recoil: a half sine that peaks at v = 0.3125, where the hull is pushed back 0.45 and the
      // cannon drawn in to 0.55, and ends at v = 0.625. Without the min the sine would then turn
      // negative and throw the ship forward.
      const float kick = std::sin(plat::kPi * std::min(1.0f, v * 1.6f));
      d.surge = 0.45f * kick;
      d.cannon = 1.0f - 0.45f * kick;
      return d;
    });
  if (&mo == &kBossBeamClose) return make([](float u, float, float t) { return Lerp(Charged(t), Idle(t), u); });
  if (&mo == &kBossFunnelStart) return make([](float u, float, float t) { return Lerp(Idle(t), Bays(t), u); });
  if (&mo == &kBossFunnelLoop)
    return make([](float, float, float t) {
      BossDials d = Bays(t);
      d.bob += 0.04f * Wave(t, 3);
      return d;
    });
  if (&mo == &kBossFunnelClose) return make([](float u, float, float t) { return Lerp(Bays(t), Idle(t), u); });
  if (&mo == &kBossSabreWindup) return make([](float u, float, float t) { return Lerp(Idle(t), Ready(t), u); });
  if (&mo == &kBossSabreDashStart) return make([](float u, float, float t) { return Lerp(Ready(t), Lunge(t), u); });
  if (&mo == &kBossSabreDash) return make([](float, float, float t) { return Lunge(t); });
  if (&mo == &kBossSabreStrike)
    return make([](float, float v, float t) {
      // Up, then a great sweep down and forward, then level again.
      BossDials d = Lunge(t);
      // Each leg starts where the last one ended, at 85 when v = 0.3 and at -55 when v = 0.6. As
      // the elbow gives back 0.3 of the raise, the forearm sweeps from 59.5 degrees above its
      // forward line to 38.5 below. The first leg keeps the pitch of Lunge.
      if (v < 0.3f) {
        d.raise = Mix(8.0f, 85.0f, Smooth(v / 0.3f));
      } else if (v < 0.6f) {
        d.raise = Mix(85.0f, -55.0f, Smooth((v - 0.3f) / 0.3f));
        d.pitch = Mix(7.0f, 14.0f, Smooth((v - 0.3f) / 0.3f));
      } else {
        d.raise = Mix(-55.0f, 8.0f, Smooth((v - 0.6f) / 0.4f));
        d.pitch = Mix(14.0f, 7.0f, Smooth((v - 0.6f) / 0.4f));
      }
      return d;
    });
  // Ends on a first-form pose, so the armour closes and the arm folds away during the blend.
  if (&mo == &kBossSabreTurn) return make([](float u, float, float t) { return Lerp(Lunge(t), Backward(t), u); });
  if (&mo == &kBossForm2Wait) return make([](float, float, float t) { return Form2(t); });
  // A motion with no branch above still gets its full number of frames, with no bone touched.
  return MakeMotion(s, n, [](int, float, Frame&) {});
}

// First-form funnel: a brass orb with a turning ring and a gun.
ModelKit MakeBossFunnel() {
  ModelKit k;
  const Mats m = StdMats(k, 0.035f);
  const int root = k.AddBone("bfunnel_root", -1, {0, 0, 0});
  const int body = k.AddBone("bfunnel_body", root, {0, 0, 0}, kBossFunnelBones[1].hitRadius);
  const int ring = k.AddBone("bfunnel_ring", body, {0, 0, 0});
  k.SetRootPose(Present(38));
  k.Ellipsoid(St(m.metal, kBrass, body), {0, 0, 0}, {0.42f, 0.42f, 0.42f}, 14, 8);
  k.Ellipsoid(St(m.lamp, 0xFF4030, body), {-0.3f, 0, 0}, {0.16f, 0.2f, 0.2f}, 10, 6);
  k.Lathe(St(m.metal, kSteelDark, body), {{-0.75f, 0.07f}, {-0.35f, 0.09f}}, 8, T(0, -0.18f, 0));
  k.Gear(St(m.metal, kArmour, ring), 10, 0.72f, 0.6f, 0.5f, 0.1f, Rx(Deg(90)));
  return k;
}

// Second-form funnel: a crimson star of blades round a hot eye.
ModelKit MakeBossFunnel2() {
  ModelKit k;
  const Mats m = StdMats(k, 0.035f);
  const int root = k.AddBone("bfunnel2_root", -1, {0, 0, 0});
  const int body = k.AddBone("bfunnel2_body", root, {0, 0, 0}, kBossFunnel2Bones[1].hitRadius);
  const int blades = k.AddBone("bfunnel2_blades", body, {0, 0, 0});
  k.SetRootPose(Rx(Deg(15)));
  std::vector<Vec2> star;
  for (int i = 0; i < 10; ++i) {
    // Even points are tips at radius 0.8, odd ones notches at 0.3. The extra 0.25 radians moves
    // the first notch from 36 degrees, midway between two tips, to about 50, which gives the
    // blades a hooked look.
    const float a = kTau * float(i) / 10.0f + (i % 2 ? 0.25f : 0.0f);
    const float r = i % 2 ? 0.3f : 0.8f;
    star.push_back({r * std::cos(a), r * std::sin(a)});
  }
  k.Extrude(St(m.metal, kArmour, blades), star, 0.14f, 0.05f);
  k.Ellipsoid(St(m.metal, kIron, body), {0, 0, 0}, {0.32f, 0.32f, 0.3f}, 12, 8);
  k.Ellipsoid(St(m.glow, kCore, body), {0, 0, 0.22f}, {0.18f, 0.18f, 0.1f}, 10, 6);
  return k;
}

}  // namespace

void AddBossMakers(std::map<const Model*, ModelFn>* models, std::map<const Motion*, MotionFn>* motions) {
  models->insert({{&kBoss, MakeBoss}, {&kBossFunnel, MakeBossFunnel}, {&kBossFunnel2, MakeBossFunnel2}});
  // The lambda keeps the pointer and reads it only when the motion is built, so the Motion objects
  // must outlive the map. The funnels are other models, so their spins are added by hand below.
  for (const Motion* mo : Motions())
    if (mo->model == &kBoss) motions->insert({mo, [mo](const Skeleton& s) { return BossFn(s, *mo); }});
  motions->insert({&kBossFunnelSpin, [](const Skeleton& s) { return Spin(s, kBossFunnelSpin.frames, 2, 0.2f, 1); }});
  motions->insert({&kBossFunnel2Spin, [](const Skeleton& s) { return Spin(s, kBossFunnel2Spin.frames, 2, 0.2f, 2); }});
}

}  // namespace tools::art
