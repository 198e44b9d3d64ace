/*
 * Shapes a clockwork ship and its shots from kit primitives, animates them, and looks up the maker
 * for a given model or motion. BuildModel finds a maker by the Model's address, runs it to fill a
 * fresh ModelKit, and has the kit build the result with the attach points. BuildMotion looks up a
 * motion the same way, but its maker also needs the skeleton of the model it moves. Makers add
 * bones in a fixed order and motions address them by number, so the two must change together. The
 * lookup tables are filled once, on first use, and shared by later calls.
 */
#include "tools/lib/demo_models.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "tools/lib/demo_model_parts.h"

namespace tools::art {

using namespace kit;

namespace {

// Until a model has its own shape: one ellipsoid per bone along -X.
ModelKit Placeholder(const Model& m) {
  ModelKit k;
  const int mat = k.AddMaterial("brass", {});
  for (size_t i = 0; i < m.bones.size(); ++i) {
    // Bones 0 and 1 both sit at the origin and the rest trail behind: bone 2 is at -0.4, bone 3 at
    // -0.8. Each one hangs directly from bone 0, not from its neighbour.
    const float x = i == 0 ? 0.0f : -0.4f * float(i - 1);
    k.AddBone(m.bones[i].name, i == 0 ? -1 : 0, {x, 0, 0}, m.bones[i].hitRadius);
    // The floor of 0.2 keeps a bone visible when its hit radius is zero or tiny.
    const float r = std::max(0.2f, m.bones[i].hitRadius);
    Style s;
    s.material = mat;
    s.colour = 0xD8A846;
    s.bone = int(i);
    k.Ellipsoid(s, {x, 0, 0}, {r, r, r}, 12, 8);
  }
  // The hull sets no bone, so it follows bone 0 by Style's default.
  Style s;
  s.material = mat;
  s.colour = 0x6A4A1C;
  k.Ellipsoid(s, {0, 0, 0}, {m.radius * 0.9f, m.radius * 0.3f, m.radius * 0.3f}, 12, 8);
  return k;
}


// ---------------------------------------------------------------- player

void WrenBody(ModelKit& k, int brass, int glass, int lacquer, int lamp, int body, int wingN, int wingF, int tail,
              int prop, bool simple) {
  // Fuselage: a turned brass hull, copper nose ring, dark tail ring.
  k.Lathe(St(brass, kBrass, body),
          {{-1.32f, 0.0f}, {-1.18f, 0.08f}, {-0.95f, 0.2f}, {-0.6f, 0.3f}, {-0.2f, 0.33f}, {0.3f, 0.3f},
           {0.75f, 0.22f}, {0.95f, 0.16f}, {1.05f, 0.1f}, {1.08f, 0.0f}},
          16, Matrix(), {kBrassDark, kCopper, kBrass, kBrass, kBrass, kBrass, kBrassDark, kBrass, kBrassDark});
  // Cockpit: a glass bubble with a brass rim.
  k.Ellipsoid(St(glass, kGlass, body), {-0.42f, 0.2f, 0}, {0.42f, 0.2f, 0.19f}, 14, 8);
  // A lathe turns about X, so Rz stands its axis up along Y before T moves it into place. The left
  // factor applies first; swapping the two would swing the offset round as well.
  k.Lathe(St(brass, kBrassDark, body), {{-0.02f, 0.2f}, {0.02f, 0.23f}, {0.06f, 0.2f}}, 12,
          Rz(Deg(90)) * T(-0.4f, 0.18f, 0));
  // Wings: lacquered panels with brass leading edges and wing-tip lamps.
  for (int side = 0; side < 2; ++side) {
    // The sign mirrors one wing plan into two: side 0 is the near wing at +Z, side 1 the far wing
    // at -Z. Mirroring also reverses the direction in which the outline's corners run.
    const float z = side == 0 ? 1.0f : -1.0f;
    const int bone = side == 0 ? wingN : wingF;
    const std::vector<Vec2> plan = {{-0.45f, 0.18f}, {0.5f, 0.18f}, {0.62f, 1.15f}, {0.28f, 1.2f}};
    std::vector<Vec2> outline;
    for (auto p : plan) outline.push_back({p.x, p.y * z});
    // Rx lays the XY outline flat, so the plan's y becomes the model's z. The rod below relies on
    // this: its ends are the plan's first and last corners, at z 0.18 and 1.2.
    k.Extrude(St(lacquer, kLacquerBlue, bone), outline, 0.08f, 0.025f, Rx(Deg(90)) * T(0, -0.05f, 0));
    // Leading edge: a thin brass rod along the front of the wing.
    const Vec3 a{-0.45f, -0.05f, 0.18f * z}, b{0.28f, -0.05f, 1.2f * z};
    // The rod is a lathe of length len along +X, turned about Y to point from a to b. For the near
    // wing d is (0.73, 0, 1.02), so len is about 1.25 and yaw about -54 degrees; z is negated
    // because a positive turn about Y carries +X toward -Z.
    const Vec3 d = b - a;
    const float len = plat::Vec3Length(d);
    const float yaw = std::atan2(-d.z, d.x);
    k.Lathe(St(brass, kBrassLight, bone), {{0, 0.05f}, {len, 0.05f}}, 8, Ry(yaw) * T(a.x, a.y, a.z));
    k.Ellipsoid(St(lamp, side == 0 ? kLampRed : kLampGreen, bone), {0.32f, -0.05f, 1.22f * z}, {0.07f, 0.07f, 0.07f},
                8, 5);
  }
  // Tail fin and stabilisers.
  k.Extrude(St(lacquer, kLacquerBlue, tail), {{0.45f, 0.12f}, {0.98f, 0.12f}, {1.08f, 0.62f}, {0.86f, 0.64f}}, 0.06f,
            0.02f);
  // The simple ship leaves out the fin's red panel, the gears and the winding key; the rest of the
  // hull is the same.
  if (!simple) {
    // At 0.075 thick against the fin's 0.06, the panel stands 0.0075 proud on both sides and does
    // not share a surface with the fin.
    k.Extrude(St(lacquer, kLacquerRed, tail), {{0.55f, 0.2f}, {0.95f, 0.2f}, {0.98f, 0.3f}, {0.62f, 0.3f}}, 0.075f,
              0.01f);
    // Clockwork: a gear on each flank, and the winding key on top.
    for (float z : {0.3f, -0.3f})
      k.Gear(St(brass, kBrassLight, body), 9, 0.17f, 0.13f, 0.05f, 0.05f, T(0.3f, -0.04f, z));
    // The stem rises 0.16 from y 0.26, which ends it at 0.42, where the key's plate begins.
    k.Lathe(St(brass, kBrassDark, body), {{0, 0.03f}, {0.16f, 0.03f}}, 6, Rz(Deg(90)) * T(0.32f, 0.26f, 0));
    k.Extrude(St(brass, kBrass, body), {{-0.12f, 0.0f}, {0.12f, 0.0f}, {0.1f, 0.1f}, {-0.1f, 0.1f}}, 0.03f, 0.01f,
              T(0.32f, 0.42f, 0));
  }
  for (float z : {0.38f, -0.38f})
    k.Extrude(St(lacquer, kLacquerBlue, tail), {{0.62f, 0}, {0.98f, 0}, {1.04f, 0.38f * (z > 0 ? 1 : -1)}, {0.86f, 0.38f * (z > 0 ? 1 : -1)}},
              0.05f, 0.015f, Rx(Deg(90)) * T(0, -0.02f, 0));
  // Pusher propeller on a brass hub.
  k.Lathe(St(brass, kBrassDark, prop), {{-0.04f, 0.0f}, {0.0f, 0.09f}, {0.12f, 0.07f}, {0.16f, 0.0f}}, 10,
          T(1.06f, 0, 0));
  // The order of turns matters: Ry pitches a blade about its own length while it still points
  // along Y, then Rx spreads the three blades 120 degrees apart round the axle, and T carries them
  // to the hub.
  for (int b = 0; b < 3; ++b)
    k.RoundBox(St(brass, kIvory, prop), {0, 0.3f, 0}, {0.025f, 0.26f, 0.07f}, 0.6f,
               Ry(Deg(25)) * Rx(Deg(120.0f * float(b))) * T(1.12f, 0, 0), 2);
}

// The bones must be added in this order, because WrenPose addresses them by number: 1 body, 2 near
// wing, 3 far wing, 4 tail, 5 propeller. Only the body takes a hit radius from the model's bone
// table.
ModelKit MakeWren() {
  ModelKit k;
  const int brass = k.AddMaterial("brass", {Ramp::Metal, 0.035f, 0.7f, 20, 0.35f});
  const int glass = k.AddMaterial("glass", {Ramp::Soft, 0.03f, 1.0f, 40, 0.5f});
  const int lacquer = k.AddMaterial("lacquer", {Ramp::Metal, 0.035f, 0.5f, 16, 0.35f});
  const int lamp = k.AddMaterial("lamp", {Ramp::Flat, 0.0f, 0.0f, 1, 0});
  const int root = k.AddBone("wren_root", -1, {0, 0, 0});
  const int body = k.AddBone("wren_body", root, {-0.2f, 0, 0}, kWrenBones[1].hitRadius);
  const int wingN = k.AddBone("wren_wing_near", body, {0.05f, -0.05f, 0.18f});
  const int wingF = k.AddBone("wren_wing_far", body, {0.05f, -0.05f, -0.18f});
  const int tail = k.AddBone("wren_tail", body, {0.7f, 0.1f, 0});
  const int prop = k.AddBone("wren_prop", body, {1.1f, 0, 0});
  k.SetRootPose(Present(kLean));
  WrenBody(k, brass, glass, lacquer, lamp, body, wingN, wingF, tail, prop, false);
  return k;
}

// Wings and tail are passed the body's bone, so they are rigid with the hull and three bones
// suffice. WrenPose writes up to index 5 and so cannot drive this skeleton; kWrenSimpleFly poses
// bones 1 and 2 itself.
ModelKit MakeWrenSimple() {
  ModelKit k;
  const int brass = k.AddMaterial("brass", {Ramp::Metal, 0.035f, 0.7f, 20, 0.35f});
  const int glass = k.AddMaterial("glass", {Ramp::Soft, 0.03f, 1.0f, 40, 0.5f});
  const int lacquer = k.AddMaterial("lacquer", {Ramp::Metal, 0.035f, 0.5f, 16, 0.35f});
  const int lamp = k.AddMaterial("lamp", {Ramp::Flat, 0.0f, 0.0f, 1, 0});
  const int root = k.AddBone("simple_root", -1, {0, 0, 0});
  const int body = k.AddBone("simple_body", root, {-0.2f, 0, 0}, kWrenSimpleBones[1].hitRadius);
  const int prop = k.AddBone("simple_prop", body, {1.1f, 0, 0});
  k.SetRootPose(Present(kLean, true));
  WrenBody(k, brass, glass, lacquer, lamp, body, body, body, body, prop, true);
  return k;
}

// The Wren's pose: sweep 1 = wings back (forward flight), -1 = spread and
// nose up (braking); the propeller at angle prop.
void WrenPose(Frame& p, float sweep, float prop, float bob) {
  // Splits the signed sweep so that at most one half is non-zero: 0.5 gives back 0.5 and brake 0,
  // which noses the body by 3 degrees and yaws the wings by 12 and -12. At 0 both vanish and the
  // ship is level. The wings take opposite signs to stay mirror images.
  const float back = std::max(0.0f, sweep), brake = std::max(0.0f, -sweep);
  p[1].rot = {Deg(4.0f * brake), 0, Deg(6.0f * back - 9.0f * brake)};
  p[1].move = {0, bob, 0};
  p[2].rot = {Deg(-6.0f * back + 8.0f * brake), Deg(24.0f * back - 8.0f * brake), 0};
  p[3].rot = {Deg(6.0f * back - 8.0f * brake), Deg(-24.0f * back + 8.0f * brake), 0};
  p[4].rot = {0, 0, Deg(-10.0f * brake)};
  p[5].rot = {prop, 0, 0};
}

// Start clips ease the sweep from 0 to 1 or -1, loops hold that value, and end clips ease it back
// to 0, so consecutive clips meet in the same sweep. Bobbing in the loops uses t, which wraps
// cleanly. A kind outside 0 to 6 leaves the frame as MakeMotion supplied it.
MotionSpec WrenMotion(const Skeleton& s, int frames, bool right, int kind) {
  const Matrix present = Present(kLean, right);
  return MakeMotion(
      s, frames,
      [&](int f, float t, Frame& p) {
        const float u = Smooth(Once(f, frames));
        // The angle grows by 0.11 of a turn (39.6 degrees) per frame whatever the clip's length,
        // so propeller speed does not depend on it. The factors below scale it: 2.0 gives 79.2
        // degrees a frame, 0.5 gives 19.8.
        const float spin = 2.0f * plat::kPi * float(f) * 0.11f;
        switch (kind) {
          case 0: WrenPose(p, 0, spin, 0.04f * Wave(t)); break;         // normal
          case 1: WrenPose(p, u, spin * 1.5f, 0); break;                  // forward start
          case 2: WrenPose(p, 1, spin * 2.0f, 0.02f * Wave(t, 2)); break;  // forward loop
          case 3: WrenPose(p, 1 - u, spin * 1.5f, 0); break;              // forward end
          case 4: WrenPose(p, -u, spin * 0.6f, 0); break;                 // backward start
          case 5: WrenPose(p, -1, spin * 0.5f, 0.02f * Wave(t, 2)); break;  // backward loop
          case 6: WrenPose(p, -1 + u, spin * 0.6f, 0); break;             // backward end
        }
      },
      &present);
}

// The turn: a half barrel roll while the ship swings round.
MotionSpec WrenTurn(const Skeleton& s, int frames, bool toRight) {
  // MakeMotion takes one presentation turn for a whole clip, but here it changes every frame, so
  // each frame is built as a one-frame motion and appended. The inner callback therefore uses the
  // outer f; its own frame number would always be 0.
  MotionSpec out;
  for (int f = 0; f < frames; ++f) {
    const float u = Smooth(Once(f, frames));
    const float turn = toRight ? u : 1.0f - u;
    // The roll runs from 0 to 360 degrees, so the first and last frames carry none. In a 9-frame
    // clip, frame 4 has u = 0.5: rolled 180 degrees and halfway through the swing. Rolling comes
    // first, about the ship's own long axis, before Present turns it.
    const Matrix present = Rx(Deg(360.0f * u)) * Present(kLean, false, turn);
    MotionSpec one = MakeMotion(
        s, 1, [&](int, float, Frame& p) { WrenPose(p, 0, 2.0f * plat::kPi * float(f) * 0.11f, 0); }, &present);
    out.boneNames = one.boneNames;
    out.frames.push_back(one.frames[0]);
  }
  return out;
}

// ---------------------------------------------------------------- shots

ModelKit MakeWrenFunnel() {
  // The cup and lens follow the root and stay still while the gear follows the rotor. Ry turns the
  // cup's axis onto Z, the gear's axle, and the lens reaches z 0.19, just past the cup's ends.
  ModelKit k;
  const Mats m = StdMats(k, 0.025f);
  const int root = k.AddBone("funnel_root", -1, {0, 0, 0});
  const int rotor = k.AddBone("funnel_rotor", root, {0, 0, 0});
  k.SetRootPose(Ry(Deg(-30)) * Rx(Deg(10)));
  // A lens eye in a brass cup, inside a turning gear ring.
  k.Lathe(St(m.metal, kBrass, root), {{-0.16f, 0.0f}, {-0.14f, 0.12f}, {0.0f, 0.19f}, {0.14f, 0.12f}, {0.18f, 0.0f}}, 14,
          Ry(Deg(90)), {kBrassDark, kBrass, kBrass, kBrassDark});
  k.Ellipsoid(St(m.lamp, 0x60E0FF, root), {0, 0, 0.13f}, {0.11f, 0.11f, 0.06f}, 10, 6);
  k.Gear(St(m.metal, kBrassLight, rotor), 8, 0.36f, 0.28f, 0.2f, 0.06f);
  return k;
}

ModelKit MakeBolt() {
  ModelKit k;
  const Mats m = StdMats(k);
  const int root = k.AddBone("bolt_root", -1, {0, 0, 0}, kBoltBones[0].hitRadius);
  // The pale core lies wholly inside the darker, wider shell of the next lathe; enlarging the core
  // means enlarging the shell too.
  k.Lathe(St(m.glow, 0xFFF6C0, root), {{-0.42f, 0}, {-0.3f, 0.07f}, {0.1f, 0.07f}, {0.3f, 0}}, 8, Matrix());
  k.Lathe(St(m.glow, 0x904810, root), {{-0.5f, 0}, {-0.34f, 0.13f}, {0.0f, 0.14f}, {0.42f, 0}}, 8, Matrix());
  return k;
}

ModelKit MakeMissile() {
  ModelKit k;
  const Mats m = StdMats(k, 0.025f);
  const int root = k.AddBone("missile_root", -1, {0, 0, 0}, kMissileBones[0].hitRadius);
  const int fins = k.AddBone("missile_fins", root, {0.25f, 0, 0});
  k.Lathe(St(m.metal, kSteel, root), {{-0.42f, 0}, {-0.32f, 0.06f}, {-0.2f, 0.09f}, {0.22f, 0.09f}, {0.3f, 0.06f}}, 10,
          Matrix(), {kLacquerRed, kLacquerRed, kIvory, kSteelDark});
  k.Lathe(St(m.glow, 0xFFA030, root), {{0.3f, 0.05f}, {0.42f, 0.07f}, {0.6f, 0}}, 8, Matrix());
  // Four fins at 90-degree steps repeat after a quarter turn, which is why kMissileSpin turns them
  // just 0.25 of a revolution per loop.
  for (int f = 0; f < 4; ++f)
    k.Extrude(St(m.metal, kLacquerRed, fins), {{-0.08f, 0.05f}, {0.08f, 0.05f}, {0.1f, 0.2f}, {0.0f, 0.2f}}, 0.025f,
              0.008f, Rx(Deg(45.0f + 90.0f * float(f))) * T(0.25f, 0, 0));
  return k;
}

ModelKit MakeLaser() {
  ModelKit k;
  const Mats m = StdMats(k);
  const int root = k.AddBone("laser_root", -1, {-1.0f, 0, 0}, kLaserBones[0].hitRadius);
  const int mid = k.AddBone("laser_mid", root, {0, 0, 0}, kLaserBones[1].hitRadius);
  const int tail = k.AddBone("laser_tail", mid, {1.0f, 0, 0}, kLaserBones[2].hitRadius);
  const int bones[3] = {root, mid, tail};
  for (int i = 0; i < 3; ++i) {
    // Each piece is 1 long and centred on its bone: x runs from -1.5 to -0.5, then to 0.5, then to
    // 1.5. The core's radius falls to 0 at the two outer ends alone, so the inner joins stay full
    // width.
    const float x0 = -1.5f + float(i), x1 = x0 + 1.0f;
    const float r0 = i == 0 ? 0.0f : 0.06f, r1 = i == 2 ? 0.0f : 0.06f;
    k.Lathe(St(m.glow, 0xE0FFFF, bones[i]), {{x0, r0}, {x0 + 0.2f, 0.06f}, {x1 - 0.2f, 0.06f}, {x1, r1}}, 8, Matrix());
    // The shell reaches 0.05 beyond its piece at both ends, so neighbours overlap by 0.1: the
    // first ends at -0.45 and the second starts at -0.55.
    k.Lathe(St(m.glow, 0x1870C0, bones[i]),
            {{x0 - 0.05f, 0.0f}, {x0 + 0.15f, i == 0 ? 0.09f : 0.15f}, {x1 - 0.15f, i == 2 ? 0.09f : 0.15f}, {x1 + 0.05f, 0}},
            8, Matrix());
  }
  return k;
}

ModelKit MakeWinder() {
  ModelKit k;
  const Mats m = StdMats(k);
  const int root = k.AddBone("winder_root", -1, {0, 0, 0}, kWinderBones[0].hitRadius);
  const int coil = k.AddBone("winder_coil", root, {0, 0, 0});
  // The ball's radius of 0.12 exceeds the gear's 0.1 hole, so it plugs the hole while the coil
  // turns round it.
  k.Gear(St(m.glow, 0x60FF90, coil), 6, 0.34f, 0.2f, 0.1f, 0.06f);
  k.Ellipsoid(St(m.glow, 0xF0FFE0, root), {0, 0, 0}, {0.12f, 0.12f, 0.12f}, 10, 6);
  return k;
}

ModelKit MakeOrb() {
  ModelKit k;
  const Mats m = StdMats(k, 0.03f);
  const int root = k.AddBone("orb_root", -1, {0, 0, 0}, kOrbBones[0].hitRadius);
  const int glow = k.AddBone("orb_glow", root, {0, 0, 0});
  // kOrbPulse scales this ball but not the highlight on the root. At the peak the ball reaches
  // 0.19 * 1.12 = 0.213, still behind the highlight's front at z 0.22; a stronger pulse could
  // swallow it.
  k.Ellipsoid(St(m.lamp, 0xFF3C78, glow), {0, 0, 0}, {0.19f, 0.19f, 0.19f}, 12, 8);
  k.Ellipsoid(St(m.glow, 0xFFF0F6, root), {0, 0, 0.14f}, {0.1f, 0.1f, 0.08f}, 10, 6);
  return k;
}

ModelKit MakeNeedle() {
  ModelKit k;
  const Mats m = StdMats(k, 0.025f);
  const int root = k.AddBone("needle_root", -1, {0, 0, 0}, kNeedleBones[0].hitRadius);
  k.Lathe(St(m.lamp, 0xD070FF, root), {{-0.42f, 0}, {-0.12f, 0.12f}, {0.2f, 0.1f}, {0.36f, 0}}, 8, Matrix());
  // The shift along Z pushes the core through the front of the body: it reaches z 0.13 where the
  // body's radius is about 0.12.
  k.Lathe(St(m.glow, 0xF8E8FF, root), {{-0.24f, 0}, {-0.06f, 0.06f}, {0.12f, 0.05f}, {0.24f, 0}}, 6, T(0, 0, 0.07f));
  return k;
}

ModelKit MakeBomb() {
  ModelKit k;
  const Mats m = StdMats(k, 0.03f);
  const int root = k.AddBone("bomb_root", -1, {0, 0, 0}, kBombBones[0].hitRadius);
  const int body = k.AddBone("bomb_body", root, {0, 0, 0});
  k.Ellipsoid(St(m.metal, kIron, body), {0, 0, 0}, {0.22f, 0.22f, 0.22f}, 12, 8);
  // The band's radius of 0.225 lifts it just clear of the 0.22 ball.
  k.Lathe(St(m.metal, kBrass, body), {{-0.04f, 0.225f}, {0.04f, 0.225f}}, 12, Matrix());
  k.Lathe(St(m.metal, kBrassDark, body), {{0, 0.04f}, {0.1f, 0.03f}}, 6, Rz(Deg(90)) * T(0, 0.2f, 0));
  k.Ellipsoid(St(m.glow, 0xFFE060, body), {0, 0.34f, 0}, {0.07f, 0.07f, 0.07f}, 8, 5);
  return k;
}

ModelKit MakeDart() {
  ModelKit k;
  const Mats m = StdMats(k, 0.025f);
  const int root = k.AddBone("dart_root", -1, {0, 0, 0}, kDartBones[0].hitRadius);
  const int fins = k.AddBone("dart_fins", root, {0.12f, 0, 0});
  k.Lathe(St(m.lamp, 0x80FF50, root), {{-0.38f, 0}, {-0.14f, 0.11f}, {0.18f, 0.08f}, {0.24f, 0}}, 8, Matrix());
  k.Lathe(St(m.glow, 0xFF9030, root), {{0.22f, 0.06f}, {0.46f, 0}}, 6, Matrix());
  // Three fins repeat every 120 degrees, matching the third of a turn in kDartSpin.
  for (int f = 0; f < 3; ++f)
    k.Extrude(St(m.lamp, 0x30A030, fins), {{-0.06f, 0.05f}, {0.1f, 0.05f}, {0.12f, 0.21f}}, 0.025f, 0.006f,
              Rx(Deg(120.0f * float(f))) * T(0.12f, 0, 0));
  return k;
}

ModelKit MakeBeam() {
  ModelKit k;
  const Mats m = StdMats(k);
  const int root = k.AddBone("beam_root", -1, {0, 0, 0});
  // The beam runs toward -X from the mouth: piece 0 covers -6.0 to -7.7 and piece 4 covers -12.8
  // to -14.5. Bones sit near the middle of their pieces and take numbers 1 to 5, after the root,
  // hence the offset into kBeamBones.
  constexpr float kMouth = -6.0f, kPiece = 1.7f;
  int bones[5];
  for (int i = 0; i < 5; ++i)
    bones[i] = k.AddBone("beam_" + std::to_string(i), root, {kMouth - 0.8f - kPiece * float(i), 0, 0},
                         kBeamBones[1 + i].hitRadius);
  // The flare at the cannon's mouth, then the lance in five pieces.
  k.Ellipsoid(St(m.glow, 0xFFE8FF, bones[0]), {kMouth - 0.2f, 0, 0}, {0.7f, 0.75f, 0.75f}, 14, 8);
  k.Ellipsoid(St(m.glow, 0x7030A0, bones[0]), {kMouth - 0.2f, 0, 0}, {1.0f, 1.05f, 1.05f}, 14, 8);
  for (int i = 0; i < 5; ++i) {
    const float x1 = kMouth - kPiece * float(i), x0 = x1 - kPiece;
    // Only the last piece tapers to a point, 0.3 further out for the core and 0.6 for the shell.
    // The others keep the same radius at both ends so that they meet flush, and the flare hides
    // the blunt end at the mouth.
    const bool tip = i == 4;
    k.Lathe(St(m.glow, 0xF8F0FF, bones[i]), {{x0 - (tip ? 0.3f : 0.0f), tip ? 0.0f : 0.26f}, {x0 + 0.1f, 0.26f}, {x1, 0.26f}},
            10, Matrix());
    k.Lathe(St(m.glow, 0x8040D0, bones[i]), {{x0 - (tip ? 0.6f : 0.0f), tip ? 0.0f : 0.5f}, {x0 + 0.2f, 0.5f}, {x1, 0.5f}},
            10, Matrix());
  }
  return k;
}

// Each motion's entry passes on that same motion's frame count, so a clip's length is set in its
// declaration. Spins cover whole steps of the part's symmetry so that the loop closes: the
// funnel's 0.75 turn moves its 8-toothed gear by 6 teeth, the winder's third of a turn moves 6
// teeth by 2.
void AddPlayerMakers(std::map<const Model*, ModelFn>* models, std::map<const Motion*, MotionFn>* motions) {
  models->insert({
      {&kWren, MakeWren},
      {&kWrenSimple, MakeWrenSimple},
      {&kWrenFunnel, MakeWrenFunnel},
      {&kBolt, MakeBolt},
      {&kMissile, MakeMissile},
      {&kLaser, MakeLaser},
      {&kWinder, MakeWinder},
      {&kOrb, MakeOrb},
      {&kNeedle, MakeNeedle},
      {&kBomb, MakeBomb},
      {&kDart, MakeDart},
      {&kBeam, MakeBeam},
  });
  motions->insert({
      {&kWrenNormalL, [](const Skeleton& s) { return WrenMotion(s, kWrenNormalL.frames, false, 0); }},
      {&kWrenFwdStartL, [](const Skeleton& s) { return WrenMotion(s, kWrenFwdStartL.frames, false, 1); }},
      {&kWrenFwdLoopL, [](const Skeleton& s) { return WrenMotion(s, kWrenFwdLoopL.frames, false, 2); }},
      {&kWrenFwdEndL, [](const Skeleton& s) { return WrenMotion(s, kWrenFwdEndL.frames, false, 3); }},
      {&kWrenBackStartL, [](const Skeleton& s) { return WrenMotion(s, kWrenBackStartL.frames, false, 4); }},
      {&kWrenBackLoopL, [](const Skeleton& s) { return WrenMotion(s, kWrenBackLoopL.frames, false, 5); }},
      {&kWrenBackEndL, [](const Skeleton& s) { return WrenMotion(s, kWrenBackEndL.frames, false, 6); }},
      {&kWrenNormalR, [](const Skeleton& s) { return WrenMotion(s, kWrenNormalR.frames, true, 0); }},
      {&kWrenFwdStartR, [](const Skeleton& s) { return WrenMotion(s, kWrenFwdStartR.frames, true, 1); }},
      {&kWrenFwdLoopR, [](const Skeleton& s) { return WrenMotion(s, kWrenFwdLoopR.frames, true, 2); }},
      {&kWrenFwdEndR, [](const Skeleton& s) { return WrenMotion(s, kWrenFwdEndR.frames, true, 3); }},
      {&kWrenBackStartR, [](const Skeleton& s) { return WrenMotion(s, kWrenBackStartR.frames, true, 4); }},
      {&kWrenBackLoopR, [](const Skeleton& s) { return WrenMotion(s, kWrenBackLoopR.frames, true, 5); }},
      {&kWrenBackEndR, [](const Skeleton& s) { return WrenMotion(s, kWrenBackEndR.frames, true, 6); }},
      {&kWrenTurnL, [](const Skeleton& s) { return WrenTurn(s, kWrenTurnL.frames, false); }},
      {&kWrenTurnR, [](const Skeleton& s) { return WrenTurn(s, kWrenTurnR.frames, true); }},
      {&kWrenFunnelSpin, [](const Skeleton& s) { return Spin(s, kWrenFunnelSpin.frames, 1, 2.0f / 8.0f * 3.0f, 2); }},
      {&kMissileSpin, [](const Skeleton& s) { return Spin(s, kMissileSpin.frames, 1, 0.25f); }},
      {&kLaserPulse, [](const Skeleton& s) {
         return MakeMotion(s, kLaserPulse.frames, [](int, float t, Frame& p) {
           for (int i = 0; i < 3; ++i) {
             // Scaling y and z but not x swells the beam without pulling its pieces apart. The
             // phase step of a third per bone makes the swelling travel along the laser, between
             // 0.82 and 1.18 times its width.
             const float k = 1.0f + 0.18f * Wave(t, 1, float(i) / 3.0f);
             p[size_t(i)].scale = {1, k, k};
           }
         });
       }},
      {&kWinderSpin, [](const Skeleton& s) { return Spin(s, kWinderSpin.frames, 1, 1.0f / 6.0f * 2.0f, 2); }},
      {&kOrbPulse, [](const Skeleton& s) { return Pulse(s, kOrbPulse.frames, 1, 0.12f); }},
      {&kBombSpin, [](const Skeleton& s) { return Spin(s, kBombSpin.frames, 1, 1.0f, 2); }},
      {&kDartSpin, [](const Skeleton& s) { return Spin(s, kDartSpin.frames, 1, 1.0f / 3.0f); }},
      {&kBeamPulse, [](const Skeleton& s) {
         return MakeMotion(s, kBeamPulse.frames, [](int, float t, Frame& p) {
           // Starts at 1 because bone 0 is the root, which carries no geometry.
           for (int i = 1; i <= 5; ++i) {
             const float k = 1.0f + 0.15f * Wave(t, 2, float(i) / 5.0f);
             p[size_t(i)].scale = {1, k, k};
           }
         });
       }},
      {&kWrenSimpleFly, [](const Skeleton& s) {
         return MakeMotion(s, kWrenSimpleFly.frames, [](int f, float t, Frame& p) {
           p[1].move = {0, 0.04f * Wave(t), 0};
           p[2].rot = {2.0f * plat::kPi * float(f) * 0.11f, 0, 0};
         });
       }},
  });
}

// Keys are addresses, not names: a copy of a Model or Motion will not be found here.
struct Registry {
  std::map<const Model*, ModelFn> models;
  std::map<const Motion*, MotionFn> motions;
};

// A function-local static is built on the first call, and C++ guarantees that happens once even
// with several threads. Callers get a const reference that stays valid until program exit.
const Registry& Makers() {
  static const Registry r = [] {
    Registry r;
    AddPlayerMakers(&r.models, &r.motions);
    AddEnemyMakers(&r.models, &r.motions);
    AddBossMakers(&r.models, &r.motions);
    AddSceneryMakers(&r.models, &r.motions);
    return r;
  }();
  return r;
}

}  // namespace

// Runs the maker anew on each call and returns a kit the caller owns; nothing is cached. A model
// without an entry gets the placeholder, so the lookup itself cannot fail.
ModelKit MakeModelKit(const Model& m) {
  const auto& makers = Makers().models;
  auto it = makers.find(&m);
  return it != makers.end() ? it->second() : Placeholder(m);
}

// Attach points carry a position and no rotation, in the order the model lists them.
std::vector<DX9_CAttachPoint> AttachPoints(const Model& m) {
  std::vector<DX9_CAttachPoint> attach;
  for (const Attach& a : m.attach) {
    DX9_CAttachPoint p;
    p.Name = a.name;
    plat::MatrixTranslation(&p.Matrix, a.x, a.y, a.z);
    attach.push_back(p);
  }
  return attach;
}

ModelSpec BuildModel(const Model& m) { return MakeModelKit(m).Build(m.file, AttachPoints(m)); }

// The skeleton must have the bones of the motion's own model, because makers index frames by fixed
// bone numbers. A motion without an entry still gets its full m.frames frames, with nothing posed
// by the callback.
MotionSpec BuildMotion(const Motion& m, const Skeleton& skel) {
  const auto& makers = Makers().motions;
  auto it = makers.find(&m);
  if (it != makers.end()) return it->second(skel);
  return MakeMotion(skel, m.frames, [](int, float, Frame&) {});
}

// Makes the model's whole kit just to read its skeleton, so callers with several motions for one
// model save work by passing the skeleton themselves. The temporary kit lives until the full
// expression ends, which keeps the reference valid during the call. m.model must not be null.
MotionSpec BuildMotion(const Motion& m) { return BuildMotion(m, MakeModelKit(*m.model).skeleton()); }

}  // namespace tools::art
