// Effects (explosions, sparks, steam) and the backdrop (skies, stars,
// clouds, clockwork gears). Backdrop colours stay muted so the actors read
// in front of them.
#include <algorithm>
#include <cmath>

#include "tools/lib/demo_model_parts.h"

namespace tools::art {

namespace {

// Builds effect and backdrop models from simple solids, and the motions that move their bones. A
// maker fills a fresh ModelKit, adding materials and bones before the shapes that use them; a
// motion function then poses one Frame at a time and finds the bones by number alone. The order of
// the AddBone calls in a maker is therefore a contract with its motion. Scattered pieces draw from
// a generator with a fixed seed, so a model comes out the same on each build. AddSceneryMakers
// enters the makers in the caller's maps, keyed by the address of the catalogue entry.
constexpr float kTau = 2.0f * plat::kPi;

// A ring in the XY plane (a torus of tube radius tube).
void Ring(ModelKit& k, const Style& s, float radius, float tube, int segments, const Matrix& xf = Matrix()) {
  std::vector<Vec2> prof;
  // Nine points for eight sides: the last repeats the first, up to rounding, to close the tube's
  // outline. At i = 0 the point lies on the inner rim, at radius - tube.
  for (int i = 0; i <= 8; ++i) {
    const float a = kTau * float(i) / 8.0f;
    prof.push_back({-tube * std::sin(a), radius - tube * std::cos(a)});
  }
  // The profile runs along X, so a quarter turn about Y brings the ring into the XY plane before
  // the caller's xf applies.
  k.Lathe(s, prof, segments, Ry(Deg(90)) * xf);
}

// ---------------------------------------------------------------- effects

struct BurstLook {
  const char* prefix;
  int shards;
  // Radius of the fireball, radius of the ring's centre line, and how far the shards fly.
  float core, ring, reach;
};

// The bones array must hold 3 + look.shards entries: root, core, ring, then one for each shard.
// Burst addresses them by the same numbers.
ModelKit MakeBurst(const BurstLook& look, const Bone* bones) {
  ModelKit k;
  const int fire = k.AddMaterial("fire", {Ramp::Soft, 0.04f, 0.0f, 1, 0.6f});
  const int hot = k.AddMaterial("hot", {Ramp::Flat, 0.0f, 0.0f, 1, 0});
  const Mats m = StdMats(k, 0.03f);
  const int root = k.AddBone(bones[0].name, -1, {0, 0, 0});
  const int core = k.AddBone(bones[1].name, root, {0, 0, 0});
  const int ring = k.AddBone(bones[2].name, root, {0, 0, 0});
  const float c = look.core;
  k.Ellipsoid(St(fire, 0xFF7A20, core), {0, 0, 0}, {c, c, c}, 14, 8);
  // Each hotter layer is smaller but stands further forward, so it shows through the one behind.
  // The fronts reach z = 1.0c for the orange ball, 1.05c for this one and 1.1c for the pale
  // centre.
  k.Ellipsoid(St(fire, 0xFFC040, core), {-0.2f * c, 0.25f * c, 0.55f * c}, {0.6f * c, 0.6f * c, 0.5f * c}, 12, 6);
  k.Ellipsoid(St(hot, 0xFFF6D0, core), {-0.25f * c, 0.3f * c, 0.95f * c}, {0.3f * c, 0.3f * c, 0.15f * c}, 10, 5);
  for (int i = 0; i < 5; ++i) {
    const float a = kTau * float(i) / 5.0f + 0.4f;
    k.Ellipsoid(St(fire, i % 2 ? 0xE85018 : 0xFF9A30, core), {0.75f * c * std::cos(a), 0.75f * c * std::sin(a), 0.1f * c},
                {0.45f * c, 0.45f * c, 0.4f * c}, 8, 5);
  }
  Ring(k, St(hot, 0xFFE8A0, ring), look.ring, look.ring * 0.06f, 20);
  for (int i = 0; i < look.shards; ++i) {
    // Burst repeats this angle formula, so a shard flies out along the line it starts on. Change
    // both together.
    const float a = kTau * (float(i) + 0.3f) / float(look.shards);
    const Vec3 at{0.4f * c * std::cos(a), 0.4f * c * std::sin(a), 0.2f};
    // The bone sits at the shard's centre, and the shape is placed there too, so the shard tumbles
    // about itself and not about the middle of the explosion.
    const int b = k.AddBone(bones[3 + i].name, root, at);
    const Matrix place = T(at.x, at.y, at.z);
    const float g = 0.18f * c + 0.04f * float(i % 3) * c;
    if (i % 2 == 0)
      k.Gear(St(m.metal, i % 4 ? kBrass : kBrassLight, b), 7, g, g * 0.75f, g * 0.3f, g * 0.35f, place);
    else
      k.RoundBox(St(m.metal, i % 3 ? kSteelDark : kIron, b), {0, 0, 0}, {g, g * 0.6f, g * 0.2f}, 0.3f, Rz(a) * place, 1);
  }
  return k;
}

// Poses the bones of a MakeBurst model; look must be the one the model was built with, or the
// shard numbers run past its bones or leave some unposed. The callback captures the parameters by
// reference, so it must not be kept beyond this call.
MotionSpec Burst(const Skeleton& s, int frames, const BurstLook& look) {
  return MakeMotion(s, frames, [&](int f, float, Frame& p) {
    const float u = Once(f, frames);
    // The last frame sets the scales of core, ring and shards to zero outright (the ring keeps
    // 0.01 in depth), so nothing of them is left when the clip ends.
    const bool last = f == frames - 1;
    // The fireball swells fast, then sinks away; the ring widens and thins.
    const float coreScale = u < 0.25f ? Mix(0.35f, 1.25f, Smooth(u / 0.25f)) : Mix(1.25f, 0.0f, Smooth((u - 0.25f) / 0.75f));
    p[1].scale = {coreScale, coreScale, coreScale};
    p[1].rot.z = Deg(40.0f * u);
    const float ringScale = last ? 0.0f : Mix(0.25f, 1.0f, 1.0f - (1.0f - u) * (1.0f - u));
    // Reaches zero at u = 1 / 1.1, about 0.91; the 0.01 added below keeps the depth scale above
    // zero.
    const float ringThin = last ? 0.0f : std::max(0.0f, 1.0f - u * 1.1f);
    p[2].scale = {ringScale, ringScale, ringThin + 0.01f};
    for (int i = 0; i < look.shards; ++i) {
      const float a = kTau * (float(i) + 0.3f) / float(look.shards);
      // Quick at first, then slowing: at u = 0.5 the shard has covered 0.75 of its distance. The
      // last factor gives 0.8, 0.9 or 1.0 of the reach, so the shards do not form an even circle.
      const float d = look.reach * (1.0f - (1.0f - u) * (1.0f - u)) * (0.8f + 0.1f * float(i % 3));
      BonePose& b = p[size_t(3 + i)];
      // The u * u term is a fall that gathers speed. For the big burst at u = 0.5, shard 0 is 4.5
      // * 0.75 * 0.8 = 2.7 out and has dropped 0.6 * 4.5 * 0.25 = 0.675.
      b.move = {d * std::cos(a), d * std::sin(a) - 0.6f * look.reach * u * u, 0};
      b.rot = {kTau * u * (i % 2 ? 1.0f : -1.0f), 0, kTau * 1.5f * u};
      // Full size until u = 0.7, then an even shrink: half size at u = 0.85.
      const float sc = last ? 0.0f : (u < 0.7f ? 1.0f : Mix(1.0f, 0.0f, (u - 0.7f) / 0.3f));
      b.scale = {sc, sc, sc};
    }
  });
}

// The shard counts fix how many entries the bone tables need: 8 for the small burst and 11 for the
// big one.
constexpr BurstLook kSmallBurst{"boom", 5, 0.8f, 1.2f, 1.6f};
constexpr BurstLook kBigBurst{"bigboom", 8, 2.4f, 3.6f, 4.5f};

ModelKit MakeSpark() {
  ModelKit k;
  const int hot = k.AddMaterial("hot", {Ramp::Flat, 0.0f, 0.0f, 1, 0});
  const int root = k.AddBone("spark_root", -1, {0, 0, 0});
  k.Ellipsoid(St(hot, 0xFFF8E0, root), {0, 0, 0}, {0.18f, 0.18f, 0.18f}, 10, 6);
  for (int i = 0; i < 4; ++i) {
    const int b = k.AddBone(kSparkBones[1 + i].name, root, {0, 0, 0});
    // A cone from a base of radius 0.08 at the centre to a point 0.55 out, turned to 45, 135, 225
    // and 315 degrees to make a diagonal cross.
    k.Lathe(St(hot, i % 2 ? 0xFFC060 : 0xFFF0A0, b), {{0, 0.08f}, {0.55f, 0.0f}}, 6, Rz(Deg(45.0f + 90.0f * float(i))));
  }
  return k;
}

MotionSpec SparkFlash(const Skeleton& s) {
  const int n = kSparkFlash.frames;
  return MakeMotion(s, n, [=](int f, float, Frame& p) {
    const float u = Once(f, n);
    // Swells from 0.4 to 1.3 by u = 0.3, passing 0.85 at u = 0.15, then falls toward 0.1. The last
    // frame is set to zero, since the curve alone would leave a small spark.
    const float g = f == n - 1 ? 0.0f : (u < 0.3f ? Mix(0.4f, 1.3f, u / 0.3f) : Mix(1.3f, 0.1f, (u - 0.3f) / 0.7f));
    p[0].scale = {g, g, g};
    p[0].rot.z = Deg(30.0f * u);
    for (int i = 1; i <= 4; ++i) p[size_t(i)].scale = {1.0f + 0.6f * u, 1, 1};
  });
}

ModelKit MakePuff() {
  ModelKit k;
  const int soft = k.AddMaterial("steam", {Ramp::Soft, 0.04f, 0.0f, 1, 0.6f});
  const int root = k.AddBone("puff_root", -1, {0, 0, 0});
  const int ring = k.AddBone("puff_ring", root, {0, 0, 0});
  for (int i = 0; i < 7; ++i) {
    const float a = kTau * float(i) / 7.0f;
    k.Ellipsoid(St(soft, i % 2 ? 0xE8ECF0 : 0xC8D0DC, ring), {0.55f * std::cos(a), 0.55f * std::sin(a), 0},
                {0.3f, 0.3f, 0.25f}, 10, 6);
  }
  k.Ellipsoid(St(soft, 0xF4F6F8, root), {0, 0, 0.1f}, {0.35f, 0.35f, 0.3f}, 12, 6);
  return k;
}

// The ring spreads fast and slows while it flattens; at u = 0.5 its own scale is 1.475 across and
// 0.6 deep. The ring bone is a child of the root, so the root's rise of half a unit carries it
// along.
MotionSpec PuffFade(const Skeleton& s) {
  const int n = kPuffFade.frames;
  return MakeMotion(s, n, [=](int f, float, Frame& p) {
    const float u = Once(f, n);
    const bool last = f == n - 1;
    const float r = last ? 0.0f : Mix(0.5f, 1.8f, 1.0f - (1.0f - u) * (1.0f - u));
    const float thin = last ? 0.0f : Mix(1.0f, 0.2f, u);
    p[1].scale = {r, r, thin};
    p[1].rot.z = Deg(60.0f * u);
    const float c = last ? 0.0f : Mix(1.0f, 0.0f, Smooth(u));
    p[0].scale = {c, c, c};
    p[0].move.y = 0.5f * u;
  });
}

// ---------------------------------------------------------------- backdrop

ModelKit MakeSky(const std::vector<uint32_t>& colours, bool sun) {
  ModelKit k;
  MaterialDesc sky;
  sky.lambert = true;
  const int flat = k.AddMaterial("sky", sky);
  k.AddBone("sky_root", -1, {0, 0, 0});
  k.GradientPanel(St(flat, colours[0], 0), -32, -13, 32, 13, colours);
  if (sun) {  // a low sun with a soft ring of glow
    // A profile with no length along the axis gives a flat disc. The three discs shrink from 2.1
    // to 1.25 and step forward by 0.1 in z, so the smaller, brighter ones are not hidden and do
    // not share a depth.
    k.Lathe(St(flat, 0xE8A070, 0), {{0, 0}, {0, 2.1f}}, 48, Ry(Deg(-90)) * T(9, -6.2f, 0.1f));
    k.Lathe(St(flat, 0xF8C888, 0), {{0, 0}, {0, 1.6f}}, 48, Ry(Deg(-90)) * T(9, -6.2f, 0.2f));
    k.Lathe(St(flat, 0xFFEAC0, 0), {{0, 0}, {0, 1.25f}}, 48, Ry(Deg(-90)) * T(9, -6.2f, 0.3f));
  }
  return k;
}

// Samples the stops at 16 even steps from 0 to 1. Needs two or more stops in rising order, because
// the code reads st[j + 1]. For the dusk sky, i = 3 gives t = 0.2, between the stops at 0 and
// 0.22, so u is about 0.91 and red goes from 106 toward 208, giving 199.
std::vector<uint32_t> Gradient(std::initializer_list<std::pair<float, uint32_t>> stops) {
  std::vector<uint32_t> out;
  const std::vector<std::pair<float, uint32_t>> st(stops);
  for (int i = 0; i < 16; ++i) {
    const float t = float(i) / 15.0f;
    size_t j = 0;
    while (j + 2 < st.size() && t > st[j + 1].first) ++j;
    // The lower bound on the divisor avoids a division by zero when two stops share a position.
    const float u = std::clamp((t - st[j].first) / std::max(1e-4f, st[j + 1].first - st[j].first), 0.0f, 1.0f);
    uint32_t c = 0;
    // Each 8-bit channel is mixed on its own, so no carry can spill from one colour into the next.
    for (int sh : {16, 8, 0}) {
      const float a = float((st[j].second >> sh) & 0xFF), b = float((st[j + 1].second >> sh) & 0xFF);
      c |= uint32_t(std::lround(Mix(a, b, u))) << sh;
    }
    out.push_back(c);
  }
  return out;
}

ModelKit MakeSkyDusk() {
  return MakeSky(Gradient({{0.0f, 0x6A4438}, {0.22f, 0xD07848}, {0.45f, 0x9A5068}, {0.75f, 0x3E3468}, {1.0f, 0x181A40}}),
                 true);
}
ModelKit MakeSkyDay() {
  return MakeSky(Gradient({{0.0f, 0xB89060}, {0.3f, 0xE8C890}, {0.6f, 0x90B0D0}, {1.0f, 0x4A78B0}}), false);
}
ModelKit MakeSkyNight() {
  return MakeSky(Gradient({{0.0f, 0x2A2238}, {0.25f, 0x3A2A48}, {0.6f, 0x161A38}, {1.0f, 0x080A1C}}), false);
}

// A small deterministic generator for scattering stars and cloud puffs.
struct Scatter {
  uint32_t s;
  float Next() {
    s = s * 1664525u + 1013904223u;
    // Drops the low 8 bits, the least random ones in a generator of this kind. The 24 bits left
    // fit a float exactly, so the result is at least 0 and below 1.
    return float(s >> 8) / float(1u << 24);
  }
};

ModelKit MakeStars() {
  ModelKit k;
  const int flat = k.AddMaterial("star", {Ramp::Flat, 0.0f, 0.0f, 1, 0});
  const int root = k.AddBone("stars_root", -1, {0, 0, 0});
  Scatter r{7};
  auto star = [&](int bone, float x, float y, float size, uint32_t colour) {
    // Eight corners, alternating between tips at size and notches at 0.22 of it on both axes, make
    // a four-pointed star.
    const std::vector<Vec2> four = {{size, 0}, {size * 0.22f, size * 0.22f}, {0, size}, {-size * 0.22f, size * 0.22f},
                                    {-size, 0}, {-size * 0.22f, -size * 0.22f}, {0, -size}, {size * 0.22f, -size * 0.22f}};
    k.Fan(St(flat, colour, bone), four, T(x, y, 0));
  };
  for (int i = 0; i < 140; ++i) {
    const float x = -20.0f + 40.0f * r.Next(), y = -9.0f + 18.0f * r.Next();
    // The product of two draws leans toward zero, so most stars are small and few come near 0.11.
    const float size = 0.04f + 0.07f * r.Next() * r.Next();
    // The second draw happens only when the first is 0.3 or more: about 30% bluish, 35% warm and
    // 35% white. Adding or removing a draw shifts all the stars after it.
    star(root, x, y, size, r.Next() < 0.3f ? 0xC8D8FF : (r.Next() < 0.5f ? 0xFFF0D0 : 0xFFFFFF));
  }
  for (int i = 0; i < 12; ++i) {
    // One star to each of 12 equal strips about 3.17 wide, so the bright ones cannot crowd
    // together; the first falls between -19 and about -15.83.
    const float x = -19.0f + 38.0f * (float(i) + r.Next()) / 12.0f, y = -8.0f + 16.0f * r.Next();
    const int b = k.AddBone(kStarsBones[1 + i].name, root, {x, y, 0});
    star(b, x, y, 0.16f + 0.1f * r.Next(), i % 3 ? 0xFFF4E0 : 0xD0E0FF);
  }
  return k;
}

MotionSpec StarsTwinkle(const Skeleton& s) {
  return MakeMotion(s, kStarsTwinkle.frames, [](int, float t, Frame& p) {
    // Starts at 1 to leave the root alone: the 140 small stars hang on it and stay still. The
    // terms in i keep the bright stars out of step.
    for (size_t i = 1; i < p.size(); ++i) {
      const float g = 0.75f + 0.35f * Wave(t, float(1 + i % 3), float(i) * 0.37f);
      p[i].scale = {g, g, 1};
      p[i].rot.z = Deg(10.0f * Wave(t, 1, float(i) * 0.21f));
    }
  });
}

// A plain untextured lambert material in one colour: one pass, no ink, no
// texture, for backdrop pieces that fill many pixels.
int Tone(ModelKit& k, const char* name, uint32_t colour) {
  MaterialDesc d;
  d.lambert = true;
  d.untextured = true;
  // The colour lives in the material, so the shapes drawn with it pass plain white to St.
  d.colour = colour;
  return k.AddMaterial(name, d);
}

ModelKit MakeCloud() {
  ModelKit k;
  // Tinted toward the evening sky and drawn plain (one cheap pass, no ink,
  // no texture: clouds fill much of the screen), so they stay behind the
  // action.
  const int light = Tone(k, "cloud_light", 0xBCA8B4), mid = Tone(k, "cloud_mid", 0xAE9EB4), base = Tone(k, "cloud_base", 0x867A9A);
  k.AddBone("cloud_root", -1, {0, 0, 0});
  Scatter r{11};
  // Puffs along a bank, larger in the middle; flat underneath. Nearest
  // first, so the depth test spares the pixels of those behind.
  struct Puff {
    int material;
    Vec3 centre, radii;
  };
  std::vector<Puff> puffs;
  for (int i = 0; i < 11; ++i) {
    const float u = float(i) / 10.0f;
    const float x = -5.0f + 10.0f * u + 0.4f * (r.Next() - 0.5f);
    // The sine is 0 at both ends and 1 in the middle: size starts from 0.55 at the ends and 1.3 at
    // the centre, plus up to 0.25 at random.
    const float size = 0.55f + 0.75f * std::sin(plat::kPi * u) + 0.25f * r.Next();
    const float y = -0.5f + size * 0.4f + 0.25f * r.Next();
    puffs.push_back({i % 3 == 0 ? light : mid, {x, y, 0.1f * float(i % 3)}, {size, size * 0.75f, size * 0.6f}});
  }
  // Sorts by the front of each puff, centre plus depth radius, with larger z nearer. The stable
  // sort keeps ties in order, so the mesh does not vary between library implementations.
  std::stable_sort(puffs.begin(), puffs.end(),
                   [](const Puff& a, const Puff& b) { return a.centre.z + a.radii.z > b.centre.z + b.radii.z; });
  std::vector<std::pair<size_t, size_t>> solids;
  auto solid = [&](int material, Vec3 centre, Vec3 radii, int segments) {
    // The face counts before and after the call mark the solid's faces as a range from first up
    // to, but not including, the second number. DropEnclosed gets these ranges to tell the solids
    // apart.
    const size_t first = k.FaceCount();
    k.Ellipsoid(St(material, 0xFFFFFF, 0), centre, radii, segments, 8);
    solids.push_back({first, k.FaceCount()});
  };
  for (const Puff& p : puffs) solid(p.material, p.centre, p.radii, 14);
  // Its underside reaches y = -1.2, while even the largest puff stops near -1.04, so the dark base
  // forms the bottom of the bank.
  solid(base, {0, -0.65f, -0.3f}, {5.6f, 0.55f, 0.9f}, 18);
  // Where the puffs overlap, what lies inside a neighbour never shows.
  k.DropEnclosed(solids);
  return k;
}

ModelKit MakeGear(const char* root, const char* wheelName, float radius, int teeth) {
  ModelKit k;
  // Plain untextured lambert like the clouds: one pass, no ink, softer than
  // the actors in front, and hazed toward the evening sky, so the clockwork
  // stays far behind.
  const int bronze = Tone(k, "bronze", 0x5E4A44), dark = Tone(k, "bronze_dark", 0x3A2E34), light = Tone(k, "bronze_light", 0x786258);
  const int r = k.AddBone(root, -1, {0, 0, 0});
  // The wheel has to be bone 1: the turning motions pass that number to Spin.
  const int wheel = k.AddBone(wheelName, r, {0, 0, 0});
  k.Gear(St(bronze, 0xFFFFFF, wheel), teeth, radius, radius * 0.88f, radius * 0.72f, radius * 0.12f);
  const int spokes = teeth > 12 ? 6 : 4;
  for (int s = 0; s < spokes; ++s)
    k.RoundBox(St(dark, 0xFFFFFF, wheel), {radius * 0.42f, 0, 0}, {radius * 0.34f, radius * 0.07f, radius * 0.04f}, 0.4f,
               Rz(kTau * float(s) / float(spokes)), 1);
  k.Lathe(St(light, 0xFFFFFF, wheel), {{-radius * 0.09f, 0}, {-radius * 0.08f, radius * 0.2f}, {radius * 0.08f, radius * 0.2f},
                                    {radius * 0.09f, 0}},
          16, Ry(Deg(90)));
  // One stud for every two teeth, at 0.8 of the radius: 10 on the big wheel and 5 on the small
  // one.
  for (int b = 0; b < teeth / 2; ++b) {
    const float a = kTau * float(b) / float(teeth / 2);
    k.Ellipsoid(St(light, 0xFFFFFF, wheel), {radius * 0.8f * std::cos(a), radius * 0.8f * std::sin(a), radius * 0.06f},
                {radius * 0.03f, radius * 0.03f, radius * 0.02f}, 6, 3);
  }
  return k;
}

}  // namespace

// insert leaves an existing key as it is, so an entry registered earlier wins. An explosion's
// model and motion must name the same BurstLook.
void AddSceneryMakers(std::map<const Model*, ModelFn>* models, std::map<const Motion*, MotionFn>* motions) {
  models->insert({
      {&kExplosion, [] { return MakeBurst(kSmallBurst, kExplosionBones); }},
      {&kExplosionBig, [] { return MakeBurst(kBigBurst, kExplosionBigBones); }},
      {&kSpark, MakeSpark},
      {&kPuff, MakePuff},
      {&kSky, MakeSkyDusk},
      {&kSkyDay, MakeSkyDay},
      {&kSkyNight, MakeSkyNight},
      {&kStars, MakeStars},
      {&kCloud, MakeCloud},
      {&kGearBig, [] { return MakeGear("gearbig_root", "gearbig_wheel", 4.0f, 20); }},
      {&kGearSmall, [] { return MakeGear("gearsmall_root", "gearsmall_wheel", 2.0f, 10); }},
  });
  // The gear fractions follow the sizes given to MakeGear above: 4.0 * 1/20 and 2.0 * 1/10 are
  // both 0.2. A change to a radius or tooth count there needs a matching change here.
  motions->insert({
      {&kExplosionBurst, [](const Skeleton& s) { return Burst(s, kExplosionBurst.frames, kSmallBurst); }},
      {&kExplosionBigBurst, [](const Skeleton& s) { return Burst(s, kExplosionBigBurst.frames, kBigBurst); }},
      {&kSparkFlash, SparkFlash},
      {&kPuffFade, PuffFade},
      {&kStarsTwinkle, StarsTwinkle},
      // One tooth a clip; the small wheel turns the other way at the same rim speed.
      {&kGearBigTurn, [](const Skeleton& s) { return Spin(s, kGearBigTurn.frames, 1, 1.0f / 20.0f, 2); }},
      {&kGearSmallTurn, [](const Skeleton& s) { return Spin(s, kGearSmallTurn.frames, 1, -1.0f / 10.0f, 2); }},
  });
}

}  // namespace tools::art
