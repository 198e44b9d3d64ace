// The eleven enemy families: one silhouette and one colour each.
#include <cmath>

#include "tools/lib/demo_model_parts.h"

namespace tools::art {

namespace {

// Builds the geometry and the motions of eleven enemies from code and hands them out through two
// maps. Each model function adds its bones first, then hangs lathed, extruded and rounded parts on
// them, and returns the finished kit. The motion functions fill one frame at a time and reach the
// bones by number, so the order of AddBone calls in a model is a contract with its motion:
// reordering bones makes the wrong part move. Models face -x, with +z as the near side.
// AddEnemyMakers, at the end, ties each function to the address of the Model or Motion it serves.
constexpr float kTau = 2.0f * plat::kPi;

// Straight flier: a spinning cog with a red eye (teal hub).
ModelKit MakeCog() {
  ModelKit k;
  const Mats m = StdMats(k, 0.035f);
  const int root = k.AddBone("cog_root", -1, {0, 0, 0});
  // The wheel is the second bone, so it takes its radius from entry 1 of the bone table. The same
  // pairing of creation order and table index holds for the bones with a radius in the other
  // models.
  const int wheel = k.AddBone("cog_wheel", root, {0, 0, 0}, kCogBones[1].hitRadius);
  k.SetRootPose(Ry(Deg(-25)) * Rx(Deg(12)));
  // Teal lacquer with brass spokes: an enemy, never a piece of the clockwork behind it.
  k.Gear(St(m.metal, 0x2A9A8A, wheel), 10, 0.82f, 0.64f, 0.34f, 0.22f);
  // Five spokes 72 degrees apart close the circle: 0, 72, 144, 216, 288. They hang on the wheel
  // bone and turn with the gear, while the hub and the eye below sit on the root and stay still.
  for (int s = 0; s < 5; ++s)
    k.RoundBox(St(m.metal, kBrassLight, wheel), {0.48f, 0, 0}, {0.16f, 0.06f, 0.07f}, 0.5f, Rz(Deg(72.0f * float(s))), 1);
  // Lathe profiles are pairs of position along the x axis and radius, and a radius of 0 closes an
  // end. The colour list has one entry for each stretch between neighbouring points, here three
  // for four points. The turn about y points the hub's axis at the viewer's side.
  k.Lathe(St(m.metal, kBrass, root), {{-0.2f, 0}, {-0.17f, 0.3f}, {0.17f, 0.3f}, {0.2f, 0}}, 16, Ry(Deg(-90)),
          {kBrassDark, kBrass, kBrassDark});
  k.Ellipsoid(St(m.lamp, 0xFF3020, root), {0, 0, 0.2f}, {0.15f, 0.15f, 0.1f}, 12, 6);
  k.Ellipsoid(St(m.glow, 0xFFE0A0, root), {-0.04f, 0.04f, 0.28f}, {0.05f, 0.05f, 0.03f}, 8, 4);
  return k;
}

// Straight flier that vanishes: a red arrowhead with beating fins.
ModelKit MakeArrow() {
  ModelKit k;
  const Mats m = StdMats(k, 0.035f);
  const int root = k.AddBone("arrow_root", -1, {0, 0, 0});
  const int body = k.AddBone("arrow_body", root, {0, 0, 0}, kArrowBones[1].hitRadius);
  // The fins become bones 2 and 3, the numbers ArrowFlap beats. Their pivots lie at z = 0.12 and
  // -0.12, exactly where the fin outlines begin, so a fin hinges on its inner edge and does not
  // swing away from the body.
  const int finN = k.AddBone("arrow_fin_near", body, {0.2f, 0, 0.12f});
  const int finF = k.AddBone("arrow_fin_far", body, {0.2f, 0, -0.12f});
  k.SetRootPose(Present(kLean));
  k.Extrude(St(m.metal, kLacquerRed, body), {{-0.85f, 0}, {0.35f, 0.42f}, {0.15f, 0.0f}, {0.35f, -0.42f}}, 0.3f, 0.08f);
  // The brass inlay is a smaller copy of the notched outline, but thicker than the red body (0.34
  // against 0.3). That keeps its face in front of the red one instead of in the same plane, where
  // the two would flicker.
  k.Extrude(St(m.metal, kBrassLight, body), {{-0.7f, 0}, {0.0f, 0.2f}, {-0.05f, 0.0f}, {0.0f, -0.2f}}, 0.34f, 0.04f);
  k.Lathe(St(m.metal, kSteelDark, body), {{0.1f, 0.09f}, {0.45f, 0.12f}, {0.5f, 0}}, 10, Matrix());
  k.Lathe(St(m.glow, 0xFFB040, body), {{0.45f, 0.08f}, {0.75f, 0}}, 8, Matrix());
  for (int side = 0; side < 2; ++side) {
    const float z = side == 0 ? 1.0f : -1.0f;
    // The outline is drawn in x and y, then tipped by 90 degrees about x so that its y becomes the
    // model's z. Multiplying the y values by z, which is 1 or -1, therefore mirrors the fin to the
    // other side: an edge at 0.12 ends up at z = 0.12 or -0.12.
    k.Extrude(St(m.metal, kBrass, side == 0 ? finN : finF),
              {{0.0f, 0.12f * z}, {0.42f, 0.12f * z}, {0.55f, 0.62f * z}, {0.3f, 0.58f * z}}, 0.05f, 0.015f,
              Rx(Deg(90)));
  }
  k.Ellipsoid(St(m.lamp, 0xFFF080, body), {-0.3f, 0.05f, 0.16f}, {0.09f, 0.06f, 0.04f}, 8, 4);
  return k;
}

// Snake: a segmented brass-green eel.
ModelKit MakeEel() {
  ModelKit k;
  const Mats m = StdMats(k, 0.035f);
  const uint32_t green = 0x3CA04C, greenDark = 0x25703A;
  const int root = k.AddBone("eel_root", -1, {0, 0, 0});
  const int head = k.AddBone("eel_head", root, {-0.7f, 0, 0}, kEelBones[1].hitRadius);
  // Each segment is the child of the one before, so a bend at the head carries the whole body and
  // the angles add up towards the tail. The pivots are still given in model space, not relative to
  // the parent: the same x values return in cx below.
  const int s1 = k.AddBone("eel_seg1", head, {-0.05f, 0, 0}, kEelBones[2].hitRadius);
  const int s2 = k.AddBone("eel_seg2", s1, {0.55f, 0, 0}, kEelBones[3].hitRadius);
  const int tail = k.AddBone("eel_tail", s2, {1.05f, 0, 0}, kEelBones[4].hitRadius);
  k.SetRootPose(Present(15));
  k.Lathe(St(m.metal, green, head),
          {{-1.25f, 0}, {-1.2f, 0.2f}, {-1.0f, 0.38f}, {-0.7f, 0.45f}, {-0.4f, 0.4f}, {-0.3f, 0}}, 14, Matrix(),
          {greenDark, green, green, green, kBrass});
  k.Extrude(St(m.metal, kBrassDark, head), {{-1.3f, -0.1f}, {-0.85f, -0.06f}, {-0.75f, -0.3f}, {-1.15f, -0.3f}}, 0.4f,
            0.05f);
  for (float z : {0.3f, -0.3f}) k.Ellipsoid(St(m.lamp, 0xFFC020, head), {-0.95f, 0.18f, z}, {0.1f, 0.1f, 0.08f}, 8, 5);
  const int segs[3] = {s1, s2, tail};
  const float cx[3] = {-0.05f, 0.55f, 1.05f}, rr[3] = {0.38f, 0.32f, 0.24f};
  for (int i = 0; i < 3; ++i) {
    // Neighbouring segments overlap, which hides the joints when the eel bends. The first is
    // centred at -0.05 with a half length of 0.38 * 1.1 = 0.418 and ends at 0.368, while the
    // second starts at 0.55 - 0.352 = 0.198.
    k.Ellipsoid(St(m.metal, i % 2 ? greenDark : green, segs[i]), {cx[i], 0, 0}, {rr[i] * 1.1f, rr[i], rr[i]}, 14, 8);
    // The collar sits 0.6 radii ahead of the segment's centre. There the ellipsoid has narrowed to
    // about 0.84 of its radius, so a ring of 1.02 radii stands clear of it.
    k.Lathe(St(m.metal, kBrass, segs[i]), {{-0.05f, rr[i] * 1.02f}, {0.05f, rr[i] * 1.02f}}, 14, T(cx[i] - rr[i] * 0.6f, 0, 0));
    // The base of the back fin lies at 0.8 radii, sunk into the body, and the tip reaches 1.4. For
    // the first segment that is 0.304 and 0.532 against a radius of 0.38. A base at the full
    // radius would leave gaps at its ends, where the body curves away.
    k.Extrude(St(m.metal, kBrassDark, segs[i]), {{-0.15f, rr[i] * 0.8f}, {0.15f, rr[i] * 0.8f}, {0.05f, rr[i] * 1.4f}},
              0.05f, 0.015f, T(cx[i], 0, 0));
  }
  k.Extrude(St(m.metal, kBrassLight, tail), {{1.2f, 0}, {1.6f, 0.35f}, {1.5f, 0}, {1.6f, -0.35f}}, 0.06f, 0.02f);
  return k;
}

// Weaver that stops and dashes: a violet clockwork moth.
ModelKit MakeMoth() {
  ModelKit k;
  const Mats m = StdMats(k, 0.035f);
  const uint32_t violet = 0x7A4AC0, violetDark = 0x4A2A80;
  const int root = k.AddBone("moth_root", -1, {0, 0, 0});
  const int body = k.AddBone("moth_body", root, {0, 0, 0}, kMothBones[1].hitRadius);
  const int wN = k.AddBone("moth_wing_near", body, {0, 0.05f, 0.12f});
  const int wF = k.AddBone("moth_wing_far", body, {0, 0.05f, -0.12f});
  k.SetRootPose(Present(40));
  k.Lathe(St(m.soft, violetDark, body), {{-0.6f, 0}, {-0.5f, 0.16f}, {-0.3f, 0.2f}, {0.1f, 0.18f}, {0.55f, 0.1f}, {0.7f, 0}},
          12, Matrix(), {violetDark, kBrass, violet, violet, violetDark});
  // One pass for each side. The feeler's transform reads from left to right: turn about y, then
  // about z, then move to the head. With the move first, the turns would swing the feeler around
  // the model's origin.
  for (float z : {0.1f, -0.1f}) {
    k.Lathe(St(m.metal, kBrassDark, body), {{0, 0.02f}, {0.4f, 0.015f}}, 5, Ry(Deg(z > 0 ? -25 : 25)) * Rz(Deg(-150)) * T(-0.5f, 0.1f, z));
    k.Ellipsoid(St(m.lamp, 0xFF5030, body), {-0.5f, 0.06f, z * 1.4f}, {0.06f, 0.06f, 0.05f}, 8, 4);
  }
  for (int side = 0; side < 2; ++side) {
    const float z = side == 0 ? 1.0f : -1.0f;
    const int bone = side == 0 ? wN : wF;
    std::vector<Vec2> wing, spot;
    for (int i = 0; i <= 10; ++i) {
      // The wing edge is a curve in polar form, swept from -70 to 90 degrees in eleven points. The
      // radius peaks at 0.9 near 28 degrees, which makes the broad outer tip, and shrinks to about
      // 0.21 at the start and 0.35 at the end.
      const float a = Deg(-70.0f + 160.0f * float(i) / 10.0f);
      const float r = 0.55f + 0.35f * std::sin(a * 2.0f + 0.6f);
      wing.push_back({-0.1f + r * std::sin(a) * 0.9f, (0.12f + r * std::cos(a) * 1.4f) * z});
    }
    // The last curve point lies at about x = 0.22 on the hinge line. This point adds a short step
    // along that line before the outline closes back to its first point, near x = -0.28.
    wing.push_back({0.2f, 0.12f * z});
    for (int i = 0; i < 8; ++i) {
      const float a = kTau * float(i) / 8.0f;
      spot.push_back({0.05f + 0.16f * std::cos(a), (0.75f + 0.16f * std::sin(a)) * z});
    }
    k.Extrude(St(m.soft, violet, bone), wing, 0.04f, 0.012f, Rx(Deg(90)));
    // The eyespot is thicker than the wing (0.06 against 0.04) and shares its bone, so it shows
    // through the surface and follows the flap.
    k.Extrude(St(m.lamp, 0xF8D040, bone), spot, 0.06f, 0.01f, Rx(Deg(90)));
  }
  return k;
}

// Arc flier: a sky-blue swift with swept wings and a forked tail.
ModelKit MakeSwift() {
  ModelKit k;
  const Mats m = StdMats(k, 0.035f);
  const uint32_t sky = 0x4AA8E8, skyDark = 0x2A6EA8;
  const int root = k.AddBone("swift_root", -1, {0, 0, 0});
  const int body = k.AddBone("swift_body", root, {0, 0, 0}, kSwiftBones[1].hitRadius);
  const int wN = k.AddBone("swift_wing_near", body, {-0.1f, 0, 0.1f});
  const int wF = k.AddBone("swift_wing_far", body, {-0.1f, 0, -0.1f});
  const int tail = k.AddBone("swift_tail", body, {0.45f, 0, 0});
  k.SetRootPose(Present(35));
  k.Lathe(St(m.metal, sky, body), {{-0.75f, 0}, {-0.62f, 0.12f}, {-0.35f, 0.22f}, {0.05f, 0.2f}, {0.45f, 0.1f}, {0.55f, 0}},
          12, Matrix(), {kBrass, skyDark, sky, sky, skyDark});
  k.Ellipsoid(St(m.soft, kIvory, body), {-0.2f, -0.1f, 0}, {0.35f, 0.12f, 0.16f}, 10, 6);
  k.Ellipsoid(St(m.lamp, 0x202020, body), {-0.52f, 0.06f, 0.1f}, {0.05f, 0.05f, 0.04f}, 6, 4);
  for (int side = 0; side < 2; ++side) {
    const float z = side == 0 ? 1.0f : -1.0f;
    // The sign of z mirrors the outline, and the tilt about x lays it flat, as with the arrow's
    // fins. The inner edge at 0.08 starts inside the body, whose radius is about 0.2 there, so the
    // root of the wing stays covered while it beats about its pivot at 0.1.
    k.Extrude(St(m.metal, side == 0 ? sky : skyDark, side == 0 ? wN : wF),
              {{-0.35f, 0.08f * z}, {0.1f, 0.08f * z}, {0.35f, 0.6f * z}, {0.9f, 1.3f * z}, {0.2f, 0.75f * z}}, 0.05f,
              0.015f, Rx(Deg(90)));
  }
  // The fork is laid flat like the wings. SwiftFlap turns this bone about y, so the tail swings
  // sideways within its own plane.
  k.Extrude(St(m.metal, skyDark, tail), {{0.4f, 0.05f}, {0.95f, 0.35f}, {0.7f, 0.0f}, {0.95f, -0.35f}, {0.4f, -0.05f}},
            0.05f, 0.015f, Rx(Deg(90)));
  return k;
}

// Three ramped legs: a copper beetle with a horn.
ModelKit MakeBeetle() {
  ModelKit k;
  const Mats m = StdMats(k, 0.035f);
  const uint32_t copper = 0xC8683A, copperDark = 0x8A4022, patina = 0x4AA088;
  const int root = k.AddBone("beetle_root", -1, {0, 0, 0});
  const int body = k.AddBone("beetle_body", root, {0, 0, 0}, kBeetleBones[1].hitRadius);
  // The wing cases are bones 2 and 3 and the horn is bone 4, as BeetleBuzz expects. The case
  // pivots lie forward at x = -0.3 and close to the middle line, so the cases open outwards from
  // the back.
  const int shN = k.AddBone("beetle_shell_near", body, {-0.3f, 0.15f, 0.05f});
  const int shF = k.AddBone("beetle_shell_far", body, {-0.3f, 0.15f, -0.05f});
  const int horn = k.AddBone("beetle_horn", body, {-0.6f, 0.05f, 0});
  k.SetRootPose(Present(32));
  k.Ellipsoid(St(m.metal, kIron, body), {0, -0.05f, 0}, {0.75f, 0.35f, 0.5f}, 14, 8);
  k.Ellipsoid(St(m.metal, copperDark, body), {-0.62f, 0.0f, 0}, {0.26f, 0.22f, 0.3f}, 12, 6);
  for (int side = 0; side < 2; ++side) {
    const float z = side == 0 ? 1.0f : -1.0f;
    k.Ellipsoid(St(m.metal, copper, side == 0 ? shN : shF), {0.05f, 0.12f, 0.24f * z}, {0.72f, 0.32f, 0.3f}, 14, 8);
    // A patina stripe along each wing case.
    k.Ellipsoid(St(m.metal, patina, side == 0 ? shN : shF), {0.05f, 0.22f, 0.42f * z}, {0.6f, 0.1f, 0.1f}, 10, 4);
    k.Lathe(St(m.metal, kBrassLight, side == 0 ? shN : shF), {{-0.02f, 0.05f}, {0.02f, 0.05f}}, 8,
            Ry(Deg(90)) * T(-0.15f, 0.3f, 0.5f * z));
    // The legs fan out in steps of 25 degrees: on the near side -85, -60 and -35, on the far side
    // the same angles with the sign changed. Their roots sit at x = -0.3, 0 and 0.3. They hang on
    // the body bone and have no motion of their own.
    for (int l = 0; l < 3; ++l)
      k.Lathe(St(m.metal, kIron, body), {{0, 0.035f}, {0.6f, 0.02f}}, 5,
              Ry(Deg(z > 0 ? -60.0f : 60.0f) + Deg(25.0f * float(l - 1)) * z) * Rz(Deg(-45)) *
                  T(-0.3f + 0.3f * float(l), -0.25f, 0.3f * z));
  }
  k.Lathe(St(m.metal, kBrassLight, horn), {{-0.75f, 0}, {-0.45f, 0.07f}, {0.0f, 0.13f}}, 10, Rz(Deg(-38)) * T(-0.75f, 0.1f, 0));
  k.Lathe(St(m.metal, kBrass, horn), {{-0.35f, 0}, {-0.2f, 0.05f}, {0.0f, 0.08f}}, 8, Rz(Deg(-75)) * T(-0.8f, 0.3f, 0));
  k.Ellipsoid(St(m.lamp, 0x80FF60, body), {-0.75f, 0.05f, 0.18f}, {0.06f, 0.06f, 0.05f}, 6, 4);
  return k;
}

// Straight, stop, straight: a brass lantern under a rotor.
ModelKit MakeLantern() {
  ModelKit k;
  const Mats m = StdMats(k, 0.035f);
  const int root = k.AddBone("lantern_root", -1, {0, 0, 0});
  const int body = k.AddBone("lantern_body", root, {0, 0, 0}, kLanternBones[1].hitRadius);
  const int rotor = k.AddBone("lantern_rotor", body, {0, 0.72f, 0});
  k.SetRootPose(Rx(Deg(20)));
  const Matrix up = Rz(Deg(90));  // lathe axis along +Y
  // With the axis upright, the first number of a profile point is a height. The glowing core runs
  // from -0.42 to 0.32 with a radius of 0.34, just inside the ring of bars at 0.37, so the light
  // shows between them.
  k.Lathe(St(m.glow, 0xFFB030, body), {{-0.42f, 0.0f}, {-0.4f, 0.34f}, {0.3f, 0.34f}, {0.32f, 0.0f}}, 12, up);
  k.Lathe(St(m.metal, kBrass, body), {{-0.62f, 0}, {-0.56f, 0.3f}, {-0.42f, 0.44f}, {-0.36f, 0.4f}}, 12, up,
          {kBrassDark, kBrass, kBrassDark});
  k.Lathe(St(m.metal, kBrass, body), {{0.28f, 0.4f}, {0.36f, 0.46f}, {0.52f, 0.3f}, {0.64f, 0.1f}, {0.7f, 0}}, 12, up,
          {kBrassDark, kBrass, kBrass, kBrassDark});
  for (int b = 0; b < 6; ++b)
    k.RoundBox(St(m.metal, kBrassDark, body), {0.37f, -0.05f, 0}, {0.035f, 0.36f, 0.035f}, 0.5f, Ry(Deg(60.0f * float(b))), 1);
  // Each blade is pitched by 6 degrees about its own length, then turned to 45 or 135 degrees, and
  // only then lifted to the rotor's pivot at 0.72. Pitching after the turn would tilt both blades
  // about the same fixed axis.
  for (int b = 0; b < 2; ++b)
    k.RoundBox(St(m.metal, kSteel, rotor), {0, 0.03f, 0}, {0.62f, 0.02f, 0.08f}, 0.5f,
               Rx(Deg(6)) * Ry(Deg(90.0f * float(b) + 45.0f)) * T(0, 0.72f, 0), 1);
  k.Lathe(St(m.metal, kSteelDark, rotor), {{-0.06f, 0.07f}, {0.08f, 0.05f}}, 8, up * T(0, 0.72f, 0));
  return k;
}

// Random hops: a crimson-and-ivory dirigible.
ModelKit MakeBalloon() {
  ModelKit k;
  const Mats m = StdMats(k, 0.035f);
  const uint32_t crimson = 0xC02838;
  const int root = k.AddBone("balloon_root", -1, {0, 0, 0});
  const int hull = k.AddBone("balloon_hull", root, {0, 0.15f, 0}, kBalloonBones[1].hitRadius);
  // The gondola and the propeller are both children of the hull, so its bobbing carries them
  // along. The gondola has a hit radius of its own besides the hull's.
  const int gond = k.AddBone("balloon_gondola", hull, {0, -0.55f, 0}, kBalloonBones[2].hitRadius);
  const int prop = k.AddBone("balloon_prop", hull, {1.05f, 0.15f, 0});
  k.SetRootPose(Present(22));
  std::vector<Vec2> prof;
  std::vector<uint32_t> bands;
  for (int i = 0; i <= 12; ++i) {
    // Half a circle in twelve steps, stretched to 1.05 along the axis and 0.55 across, gives a
    // closed cigar. Equal angles put the points closer together towards the tips, where the shape
    // curves most: the first step moves x only from -1.05 to about -1.01, while the radius already
    // grows to 0.14.
    const float a = plat::kPi * float(i) / 12.0f;
    prof.push_back({-std::cos(a) * 1.05f, std::sin(a) * 0.55f + (i == 0 || i == 12 ? 0.0f : 0.0f)});
    bands.push_back(i % 2 ? kIvory : crimson);
  }
  k.Lathe(St(m.soft, crimson, hull), prof, 16, T(0, 0.15f, 0), bands);
  // The three fins are turned to -90, 0 and 90 degrees: one on each side and one on top, none
  // below where the gondola hangs. The turn comes before the lift of 0.15, so they rotate about
  // the hull's own axis.
  for (int f = 0; f < 3; ++f)
    k.Extrude(St(m.metal, crimson, hull), {{0.55f, 0.0f}, {1.05f, 0.0f}, {1.15f, 0.45f}, {0.9f, 0.45f}}, 0.05f, 0.015f,
              Rx(Deg(-90.0f + 90.0f * float(f) + (f == 1 ? 0.0f : 0.0f))) * T(0, 0.15f, 0));
  k.RoundBox(St(m.metal, kBrass, gond), {0, -0.55f, 0}, {0.35f, 0.12f, 0.14f}, 0.5f);
  k.Ellipsoid(St(m.lamp, 0xFFE080, gond), {-0.15f, -0.53f, 0.14f}, {0.06f, 0.05f, 0.02f}, 6, 3);
  k.Ellipsoid(St(m.lamp, 0xFFE080, gond), {0.1f, -0.53f, 0.14f}, {0.06f, 0.05f, 0.02f}, 6, 3);
  // The struts start inside the gondola at y = -0.45 and rise by 0.3 to -0.15. The underside of
  // the hull is near -0.38 at this x, so their upper ends stay buried when the gondola sways.
  for (float x : {-0.25f, 0.25f})
    k.Lathe(St(m.metal, kBrassDark, gond), {{0, 0.015f}, {0.3f, 0.015f}}, 4, Rz(Deg(90)) * T(x, -0.45f, 0));
  for (int b = 0; b < 4; ++b)
    k.RoundBox(St(m.metal, kBrassLight, prop), {0, 0.17f, 0}, {0.02f, 0.15f, 0.05f}, 0.6f,
               Rx(Deg(90.0f * float(b))) * T(1.12f, 0.15f, 0), 1);
  return k;
}

// Pursuer, seen from above (placed pitched by 90 degrees): a hornet.
ModelKit MakeHornet() {
  ModelKit k;
  const Mats m = StdMats(k, 0.035f);
  const uint32_t yellow = 0xF0C020, black = 0x26221E;
  const int root = k.AddBone("hornet_root", -1, {0, 0, 0});
  const int body = k.AddBone("hornet_body", root, {0, 0, 0}, kHornetBones[1].hitRadius);
  const int wL = k.AddBone("hornet_wing_l", body, {-0.15f, 0.1f, 0.1f});
  const int wR = k.AddBone("hornet_wing_r", body, {-0.15f, 0.1f, -0.1f});
  const int sting = k.AddBone("hornet_sting", body, {0.75f, 0, 0});
  // No root pose is set for this model: it is built level, with its back towards +y, and the view
  // from above comes from how it is placed.
  k.Ellipsoid(St(m.metal, black, body), {-0.62f, 0, 0}, {0.2f, 0.16f, 0.22f}, 10, 6);
  for (float z : {0.14f, -0.14f}) k.Ellipsoid(St(m.lamp, 0xE03020, body), {-0.7f, 0.06f, z}, {0.08f, 0.07f, 0.07f}, 8, 4);
  k.Ellipsoid(St(m.metal, yellow, body), {-0.3f, 0, 0}, {0.2f, 0.18f, 0.2f}, 10, 6);
  std::vector<Vec2> abd;
  std::vector<uint32_t> bands;
  for (int i = 0; i <= 8; ++i) {
    // The same half circle as the balloon's hull, shifted back by 0.3: the abdomen runs from x =
    // -0.12 to 0.72. The sting begins at 0.7, inside that end, so no gap opens when it swings.
    const float a = plat::kPi * float(i) / 8.0f;
    abd.push_back({0.3f - std::cos(a) * 0.42f, std::sin(a) * 0.27f});
    bands.push_back(i % 2 ? black : yellow);
  }
  k.Lathe(St(m.metal, yellow, body), abd, 12, Matrix(), bands);
  k.Lathe(St(m.metal, kIron, sting), {{0.7f, 0.05f}, {1.0f, 0}}, 6, Matrix());
  for (int side = 0; side < 2; ++side) {
    const float z = side == 0 ? 1.0f : -1.0f;
    k.Extrude(St(m.lamp, 0xD8F0FF, side == 0 ? wL : wR),
              {{-0.3f, 0.1f * z}, {0.0f, 0.1f * z}, {0.55f, 0.75f * z}, {0.25f, 0.85f * z}, {-0.15f, 0.55f * z}}, 0.03f,
              0.01f, Rx(Deg(90)) * T(0, 0.15f, 0));
  }
  // On each side the three legs leave from one point and spread by 25 degrees: -105, -80 and -55
  // for z = 1, mirrored for z = -1.
  for (int l = 0; l < 3; ++l)
    for (float z : {1.0f, -1.0f})
      k.Lathe(St(m.metal, black, body), {{0, 0.025f}, {0.35f, 0.02f}}, 4,
              Ry(Deg(-80.0f * z + 25.0f * float(l - 1) * z)) * T(-0.3f, -0.05f, 0.1f * z));
  return k;
}

// Three legs with a motion programme: an orange flying crab.
ModelKit MakeCrab() {
  ModelKit k;
  const Mats m = StdMats(k, 0.035f);
  const uint32_t orange = 0xF07828, orangeDark = 0xB04A18;
  const int root = k.AddBone("crab_root", -1, {0, 0, 0});
  const int body = k.AddBone("crab_body", root, {0, 0, 0}, kCrabBones[1].hitRadius);
  const int cN = k.AddBone("crab_claw_near", body, {-0.45f, -0.05f, 0.45f});
  const int cF = k.AddBone("crab_claw_far", body, {-0.45f, -0.05f, -0.45f});
  const int legs = k.AddBone("crab_legs", body, {0.1f, -0.2f, 0});
  k.SetRootPose(Present(38));
  k.Ellipsoid(St(m.metal, orange, body), {0, 0, 0}, {0.7f, 0.3f, 0.62f}, 16, 8);
  // The scale comes after the turn, so it stretches the ring along the model's x into an oval of
  // about 0.69 by 0.62, following the shell's 0.7 by 0.62. Put first, it would only make the band
  // taller.
  k.Lathe(St(m.metal, kBrass, body), {{-0.03f, 0.62f}, {0.03f, 0.62f}}, 16, Rz(Deg(90)) * S(1.12f, 1, 1));
  for (float z : {0.18f, -0.18f}) {
    k.Lathe(St(m.metal, orangeDark, body), {{0, 0.03f}, {0.3f, 0.025f}}, 5, Rz(Deg(100)) * T(-0.5f, 0.1f, z));
    k.Ellipsoid(St(m.lamp, 0x202020, body), {-0.55f, 0.42f, z}, {0.07f, 0.07f, 0.07f}, 8, 4);
  }
  for (int side = 0; side < 2; ++side) {
    const float z = side == 0 ? 1.0f : -1.0f;
    const int bone = side == 0 ? cN : cF;
    // The arm is 0.45 long and turned by 150 degrees, so it ends near x = -0.84. That is inside
    // the claw, which is centred at -0.95 with a half length of 0.32.
    k.Lathe(St(m.metal, orangeDark, bone), {{0, 0.08f}, {0.45f, 0.07f}}, 8, Ry(Deg(150.0f * z)) * T(-0.45f, -0.05f, 0.45f * z));
    // The claw's three parts are modelled around the origin and share this one placement. They
    // move together on the claw bone, so opening is a turn of the whole claw, not of its two
    // fingers against each other.
    const Matrix at = T(-0.95f, -0.05f, 0.72f * z);
    k.Ellipsoid(St(m.metal, orange, bone), {0, 0, 0}, {0.32f, 0.22f, 0.16f}, 12, 6, at);
    k.Extrude(St(m.metal, orange, bone), {{-0.2f, 0.04f}, {-0.45f, 0.3f}, {-0.85f, 0.18f}, {-0.55f, 0.12f}, {-0.3f, 0.02f}},
              0.12f, 0.03f, at);
    k.Extrude(St(m.metal, orangeDark, bone), {{-0.25f, -0.02f}, {-0.7f, -0.04f}, {-0.75f, -0.14f}, {-0.3f, -0.16f}}, 0.12f,
              0.03f, at);
  }
  for (int l = 0; l < 3; ++l)
    for (float z : {1.0f, -1.0f})
      k.Lathe(St(m.metal, orangeDark, legs), {{0, 0.04f}, {0.5f, 0.025f}}, 5,
              Ry(Deg(-70.0f * z + 20.0f * float(l - 1) * z)) * Rz(Deg(-40)) * T(-0.15f + 0.22f * float(l), -0.15f, 0.35f * z));
  return k;
}

// Three legs with a firing programme: an owl automaton with a hidden cannon.
ModelKit MakeOwl() {
  ModelKit k;
  const Mats m = StdMats(k, 0.035f);
  const uint32_t green = 0x3C8A5A, silver = 0x8C96AC;
  const int root = k.AddBone("owl_root", -1, {0, 0, 0});
  const int body = k.AddBone("owl_body", root, {0, 0, 0}, kOwlBones[1].hitRadius);
  const int wN = k.AddBone("owl_wing_near", body, {0.05f, 0.25f, 0.35f});
  const int wF = k.AddBone("owl_wing_far", body, {0.05f, 0.25f, -0.35f});
  // The cannon is bone 4 and the head bone 5, the numbers OwlPose writes. The pivot lies well
  // inside the body because the cannon shrinks towards it when stowed.
  const int cannon = k.AddBone("owl_cannon", body, {-0.2f, -0.25f, 0});
  const int head = k.AddBone("owl_head", body, {-0.15f, 0.55f, 0});
  k.SetRootPose(Ry(Deg(50)) * Rx(Deg(10)));
  k.Ellipsoid(St(m.metal, silver, body), {0.05f, 0, 0}, {0.55f, 0.62f, 0.48f}, 16, 10);
  k.Ellipsoid(St(m.soft, 0xD8CCB0, body), {-0.2f, -0.05f, 0}, {0.35f, 0.45f, 0.38f}, 12, 8);
  k.Ellipsoid(St(m.metal, silver, head), {-0.1f, 0.7f, 0}, {0.4f, 0.32f, 0.38f}, 14, 8);
  for (float z : {0.17f, -0.17f}) {
    k.Lathe(St(m.metal, kBrass, head), {{0, 0.15f}, {0.04f, 0.16f}, {0.08f, 0.0f}}, 12, Ry(Deg(90)) * T(-0.42f, 0.72f, z));
    // The iris reaches forward to x = -0.47. The pupil is centred there and 0.02 deep, so it
    // sticks out just enough to be seen.
    k.Ellipsoid(St(m.lamp, 0xFFD020, head), {-0.44f, 0.72f, z}, {0.03f, 0.13f, 0.13f}, 10, 6);
    k.Ellipsoid(St(m.lamp, 0x181818, head), {-0.47f, 0.72f, z}, {0.02f, 0.06f, 0.06f}, 8, 4);
    k.Extrude(St(m.metal, green, head), {{-0.05f, 0.9f}, {0.1f, 1.15f}, {0.15f, 0.92f}}, 0.06f, 0.015f, T(0, 0, z * 1.2f));
  }
  k.Lathe(St(m.metal, kBrassDark, head), {{-0.62f, 0}, {-0.5f, 0.06f}, {-0.4f, 0.0f}}, 8, Rz(Deg(-30)) * T(-0.05f, 0.42f, 0));
  for (int side = 0; side < 2; ++side) {
    const float z = side == 0 ? 1.0f : -1.0f;
    // A rounded wing ending in three feathers, lying along the flank.
    const std::vector<Vec2> wing = {{-0.3f, 0.05f}, {0.1f, 0.0f}, {0.55f, 0.1f}, {0.95f, 0.05f}, {0.8f, 0.25f},
                                    {1.05f, 0.35f}, {0.8f, 0.45f}, {0.95f, 0.6f}, {0.55f, 0.6f}, {0.0f, 0.45f}};
    std::vector<Vec2> w;
    // The feather outline is written with y pointing down, so it is flipped here. Unlike the flat
    // wings of the other fliers it stays upright along the flank, and the two sides differ only in
    // their bone and in the sign of the z offset.
    for (auto q : wing) w.push_back({q.x, -q.y});
    k.Extrude(St(m.metal, green, side == 0 ? wN : wF), w, 0.08f, 0.025f,
              Rz(Deg(-55)) * T(0.05f, 0.35f, 0.42f * z));
  }
  k.Lathe(St(m.metal, kBrass, cannon), {{-0.7f, 0.1f}, {-0.62f, 0.13f}, {-0.2f, 0.11f}, {0.0f, 0.16f}, {0.12f, 0}}, 10,
          T(0, -0.25f, 0), {kBrassDark, kBrass, kBrassDark, kBrassDark});
  return k;
}

// ---------------------------------------------------------------- motions

MotionSpec CogSpin(const Skeleton& s) { return Spin(s, kCogSpin.frames, 1, 0.2f, 2); }

// The fins sit on opposite sides, so opposite angles make them rise and fall together. With equal
// signs the pair would roll like one stiff plate. The moth, the swift, the beetle and the hornet
// use the same rule on bones 2 and 3.
MotionSpec ArrowFlap(const Skeleton& s) {
  return MakeMotion(s, kArrowFlap.frames, [](int, float t, Frame& p) {
    const float a = Deg(22.0f * Wave(t));
    p[2].rot.x = a;
    p[3].rot.x = -a;
    p[1].rot.x = Deg(6.0f * Wave(t, 1, 0.25f));
  });
}

// Bones 1 to 4 run from head to tail, each 0.18 of a cycle apart from the one before, which turns
// four equal swings into a wave travelling along the body. The head swings half as far (8 degrees
// against 16), since its turn moves all the segments behind it.
MotionSpec EelSwim(const Skeleton& s) {
  return MakeMotion(s, kEelSwim.frames, [](int, float t, Frame& p) {
    for (int i = 1; i <= 4; ++i) p[size_t(i)].rot.z = Deg((i == 1 ? 8.0f : 16.0f) * Wave(t, 1, -0.18f * float(i)));
  });
}

MotionSpec MothFlap(const Skeleton& s) {
  return MakeMotion(s, kMothFlap.frames, [](int, float t, Frame& p) {
    const float a = Deg(38.0f * Wave(t));
    p[2].rot.x = a;
    p[3].rot.x = -a;
    p[1].move.y = 0.05f * Wave(t, 1, 0.5f);
  });
}

MotionSpec SwiftFlap(const Skeleton& s) {
  return MakeMotion(s, kSwiftFlap.frames, [](int, float t, Frame& p) {
    const float a = Deg(30.0f * Wave(t));
    p[2].rot.x = a;
    p[3].rot.x = -a;
    p[4].rot.y = Deg(12.0f * Wave(t, 1, 0.3f));
    p[1].rot.z = Deg(4.0f * Wave(t, 1, 0.25f));
  });
}

// The offset of 10 degrees is larger than the swing of 6, so the cases flutter between 4 and 16
// degrees and never pass through the closed position into the body.
MotionSpec BeetleBuzz(const Skeleton& s) {
  return MakeMotion(s, kBeetleBuzz.frames, [](int, float t, Frame& p) {
    const float a = Deg(10.0f + 6.0f * Wave(t, 2));
    p[2].rot.x = a;
    p[3].rot.x = -a;
    p[4].rot.z = Deg(10.0f * Wave(t));
  });
}

MotionSpec LanternSpin(const Skeleton& s) {
  return MakeMotion(s, kLanternSpin.frames, [](int, float t, Frame& p) {
    // The factors multiply out to one whole turn while t goes from 0 to 1, so the last frame leads
    // back into the first.
    p[2].rot.y = kTau * 0.5f * t * 2.0f;  // two half turns: the rotor is symmetric
    p[1].move.y = 0.06f * Wave(t);
    p[1].rot.z = Deg(5.0f * Wave(t, 1, 0.25f));
  });
}

MotionSpec BalloonProp(const Skeleton& s) {
  return MakeMotion(s, kBalloonProp.frames, [](int, float t, Frame& p) {
    // Three whole turns per cycle. The factor has to stay such that the four blades match at both
    // ends, or the loop would jump.
    p[3].rot.x = kTau * 3.0f * t;
    p[2].rot.z = Deg(6.0f * Wave(t));
    p[1].move.y = 0.05f * Wave(t, 1, 0.3f);
  });
}

MotionSpec HornetBuzz(const Skeleton& s) {
  return MakeMotion(s, kHornetBuzz.frames, [](int, float t, Frame& p) {
    const float a = Deg(35.0f * Wave(t));
    p[2].rot.x = a;
    p[3].rot.x = -a;
    p[4].rot.y = Deg(8.0f * Wave(t, 1, 0.2f));
  });
}

// The crab: legs trailing (-1) or forward (1), claws open (0..1), tucked (0..1).
void CrabPose(Frame& p, float legs, float open, float tuck, float bob) {
  // This function sets only the body's height and pitch, so a caller can add a sideways shift to
  // the same bone. Cruising with legs = -1 pitches the body by 6 degrees and swings the legs to
  // -30; with tuck = 1 the legs go on to -50.
  p[1].move.y = bob;
  p[1].rot.z = Deg(-6.0f * legs);
  p[4].rot.z = Deg(30.0f * legs - 20.0f * tuck);
  for (int side = 0; side < 2; ++side) {
    const float z = side == 0 ? 1.0f : -1.0f;
    // Opening and tucking pull the claw in opposite directions about both axes, and z mirrors the
    // result for the far claw. Index 2 + side relies on the near claw having been added just
    // before the far one.
    p[size_t(2 + side)].rot = {Deg(-25.0f * open * z + 30.0f * tuck * z), Deg((-30.0f * open + 35.0f * tuck) * z), 0};
  }
}

MotionSpec CrabMotion(const Skeleton& s, int frames, int kind) {
  // The eased progress u drives the clips that change from one pose to another, and w the ones
  // that hover or cruise. Poses are handed on between clips: the claws end case 3 fully open, stay
  // so in case 4, and are open at the start of cases 5 and 6. The lambda holds references to the
  // parameters, so it must not outlive this call. A kind outside 0 to 7 leaves the frame as it was
  // passed in.
  return MakeMotion(s, frames, [&](int f, float t, Frame& p) {
    const float u = Smooth(Once(f, frames)), w = Wave(t);
    switch (kind) {
      case 0: CrabPose(p, -1, 0, 0, 0.03f * w); break;        // cruise 1
      case 1: CrabPose(p, -1 + 2 * u, 0, 0, 0); break;       // brake
      case 2: CrabPose(p, 1, 0.2f + 0.1f * w, 0, 0.06f * w); break;  // hover
      case 3: CrabPose(p, 1, 0.2f + 0.8f * u, 0, 0); break;  // claws open
      case 4: CrabPose(p, 1 - 0.3f * (1 + w) * 0.5f, 1, 0, 0.05f * w); break;  // cruise 2
      case 5: {                                            // snap
        // The claws close at an even speed in the first 35 percent of the clip and reopen gently
        // in the rest. At progress 0.175 snap is 0.5, at 0.35 it is 0 and the claws are shut. The
        // body is pushed back furthest, by 0.12, at that same moment.
        const float snap = Once(f, frames) < 0.35f ? 1.0f - Once(f, frames) / 0.35f : Smooth((Once(f, frames) - 0.35f) / 0.65f);
        CrabPose(p, 1, snap, 0, 0);
        p[1].move.x = 0.12f * (1.0f - snap);
        break;
      }
      case 6: CrabPose(p, 1 - 2 * u, 1 - u, u, 0); break;  // tuck in
      case 7: CrabPose(p, -1 - 0.2f * w, 0, 1, 0.02f * w); break;  // cruise 3
    }
  });
}

// The owl: wings 0 folded .. 1 wide, flap angle, cannon 0 in .. 1 out, head turn.
void OwlPose(Frame& p, float wings, float flap, float cannon, float head, float bob) {
  p[1].move.y = bob;
  for (int side = 0; side < 2; ++side) {
    const float z = side == 0 ? 1.0f : -1.0f;
    // Folded wings (0) are turned by 70 and 15 degrees, and spread wings (1) stand as modelled.
    // The flap is added on top in either state, so callers pass 0 for it to keep folded wings
    // still.
    p[size_t(2 + side)].rot = {Deg((-70.0f * (1.0f - wings) + flap) * z), Deg(-15.0f * (1.0f - wings) * z), 0};
  }
  // The cannon slides and grows at once, so it can vanish in the body. At 0 it has 0.4 of its
  // size, which puts the muzzle at -0.2 - 0.5 * 0.4 = -0.4, behind the chest. At 1 it has full
  // size and the muzzle reaches -0.7 - 0.45 = -1.15.
  p[4].move = {-0.45f * cannon, 0, 0};
  p[4].scale = {0.4f + 0.6f * cannon, 0.4f + 0.6f * cannon, 0.4f + 0.6f * cannon};
  p[5].rot.y = Deg(head);
}

MotionSpec OwlMotion(const Skeleton& s, int frames, int kind) {
  // The clips meet in matching poses: landing ends with the wings folded, aiming ends with the
  // cannon out, firing and standing ready keep it there, stowing draws it in, and leaving opens
  // the wings again. A change to one end needs the same change in its neighbour.
  return MakeMotion(s, frames, [&](int f, float t, Frame& p) {
    const float u = Smooth(Once(f, frames)), w = Wave(t);
    switch (kind) {
      case 0: OwlPose(p, 1, 8.0f * w, 0, 0, 0.05f * w); break;        // arrive, gliding
      case 1: OwlPose(p, 1 - u, 0, 0, 0, 0); break;                   // land: wings fold
      // The head's wave gets only half a cycle, so the head turns aside once and is back in line
      // when the cannon is fully out.
      case 2: OwlPose(p, 0, 0, u, -20.0f * Wave(u * 0.5f), 0); break;  // aim: cannon out
      case 3: {                                                      // fire: recoil
        // Half a sine: 0 at the start, 1 in the middle, 0 at the end. At the peak the cannon is at
        // 0.65 and the body 0.15 further back. Since r returns to 0, the clip ends in the pose it
        // began with.
        const float r = std::sin(plat::kPi * Once(f, frames));
        OwlPose(p, 0, 0, 1.0f - 0.35f * r, 0, 0);
        p[1].move.x = 0.15f * r;
        break;
      }
      case 4: OwlPose(p, 0, 0, 1, 10.0f * w, 0.03f * w); break;       // ready
      case 5: OwlPose(p, 0, 0, 1 - u, 0, 0); break;                   // stow
      case 6: OwlPose(p, u, 0, 0, 0, 0); break;                       // leave: wings open
      case 7: OwlPose(p, 1, 40.0f * w, 0, 0, 0.06f * w); break;       // flee, flapping
    }
  });
}

}  // namespace

// Both maps are filled in place, so entries already there stay; insert also skips a key that is
// already present. The keys are addresses, so a lookup has to use the very same Model or Motion
// object, not a copy with equal contents.
void AddEnemyMakers(std::map<const Model*, ModelFn>* models, std::map<const Motion*, MotionFn>* motions) {
  models->insert({
      {&kCog, MakeCog},
      {&kArrow, MakeArrow},
      {&kEel, MakeEel},
      {&kMoth, MakeMoth},
      {&kSwift, MakeSwift},
      {&kBeetle, MakeBeetle},
      {&kLantern, MakeLantern},
      {&kBalloon, MakeBalloon},
      {&kHornet, MakeHornet},
      {&kCrab, MakeCrab},
      {&kOwl, MakeOwl},
  });
  // The first nine functions read the frame count of their own motion. The crab and owl clips
  // share one function each, so a small lambda supplies the count and the case number. The key,
  // the frame count and the number in a row belong together: a wrong number plays another clip's
  // poses at this clip's length.
  motions->insert({
      {&kCogSpin, CogSpin},
      {&kArrowFlap, ArrowFlap},
      {&kEelSwim, EelSwim},
      {&kMothFlap, MothFlap},
      {&kSwiftFlap, SwiftFlap},
      {&kBeetleBuzz, BeetleBuzz},
      {&kLanternSpin, LanternSpin},
      {&kBalloonProp, BalloonProp},
      {&kHornetBuzz, HornetBuzz},
      {&kCrabCruise1, [](const Skeleton& s) { return CrabMotion(s, kCrabCruise1.frames, 0); }},
      {&kCrabBrake, [](const Skeleton& s) { return CrabMotion(s, kCrabBrake.frames, 1); }},
      {&kCrabHover, [](const Skeleton& s) { return CrabMotion(s, kCrabHover.frames, 2); }},
      {&kCrabRise, [](const Skeleton& s) { return CrabMotion(s, kCrabRise.frames, 3); }},
      {&kCrabCruise2, [](const Skeleton& s) { return CrabMotion(s, kCrabCruise2.frames, 4); }},
      {&kCrabFire, [](const Skeleton& s) { return CrabMotion(s, kCrabFire.frames, 5); }},
      {&kCrabDash, [](const Skeleton& s) { return CrabMotion(s, kCrabDash.frames, 6); }},
      {&kCrabCruise3, [](const Skeleton& s) { return CrabMotion(s, kCrabCruise3.frames, 7); }},
      {&kOwlArrive, [](const Skeleton& s) { return OwlMotion(s, kOwlArrive.frames, 0); }},
      {&kOwlLand, [](const Skeleton& s) { return OwlMotion(s, kOwlLand.frames, 1); }},
      {&kOwlAim, [](const Skeleton& s) { return OwlMotion(s, kOwlAim.frames, 2); }},
      {&kOwlFire, [](const Skeleton& s) { return OwlMotion(s, kOwlFire.frames, 3); }},
      {&kOwlReady, [](const Skeleton& s) { return OwlMotion(s, kOwlReady.frames, 4); }},
      {&kOwlStow, [](const Skeleton& s) { return OwlMotion(s, kOwlStow.frames, 5); }},
      {&kOwlLeave, [](const Skeleton& s) { return OwlMotion(s, kOwlLeave.frames, 6); }},
      {&kOwlFlee, [](const Skeleton& s) { return OwlMotion(s, kOwlFlee.frames, 7); }},
  });
}

}  // namespace tools::art
