// Shared pieces of the demo's model files: the palette, style and timing
// helpers, and the makers each file provides to the registry.
#pragma once
#include <functional>
#include <map>

#include "tools/lib/demo_art.h"
#include "tools/lib/demo_kit.h"

namespace tools::art {

using namespace kit;

// The palette of the game: brass and lacquer, and a few signal colours.
constexpr uint32_t kBrass = 0xD8A846, kBrassLight = 0xF0CC70, kBrassDark = 0x8A6424, kCopper = 0xC07040,
                   kSteel = 0x8C98A4, kSteelDark = 0x4A525C, kIvory = 0xF2E6C8, kGlass = 0x7FD4F0,
                   kLacquerBlue = 0x2E5FB8, kLacquerRed = 0xB83A2E, kLampRed = 0xFF5040, kLampGreen = 0x60FF70,
                   kIron = 0x3A3A40;

inline Style St(int material, uint32_t colour, int bone) {
  Style s;
  s.material = material;
  s.colour = colour;
  s.bone = bone;
  return s;
}

// Frame position of a motion played once: 0 on the first frame, 1 on the last.
inline float Once(int f, int frames) { return frames > 1 ? float(f) / float(frames - 1) : 1.0f; }

constexpr float kLean = 28.0f;  // ships show a little of their top

struct Mats {
  int metal, soft, glow, lamp;
};
inline Mats StdMats(ModelKit& k, float ink = 0.03f) {
  return {k.AddMaterial("metal", {Ramp::Metal, ink, 0.7f, 20, 0.35f}), k.AddMaterial("soft", {Ramp::Soft, ink, 0.4f, 12, 0.45f}),
          k.AddMaterial("glow", {Ramp::Flat, 0.0f, 0.0f, 1, 0}), k.AddMaterial("lamp", {Ramp::Flat, ink, 0.0f, 1, 0})};
}

// A part turning whole revolutions per clip about one axis.
inline MotionSpec Spin(const Skeleton& s, int frames, int bone, float turns, int axis = 0) {
  return MakeMotion(s, frames, [&](int, float t, Frame& p) {
    const float a = 2.0f * plat::kPi * turns * t;
    if (axis == 0) p[size_t(bone)].rot.x = a;
    if (axis == 1) p[size_t(bone)].rot.y = a;
    if (axis == 2) p[size_t(bone)].rot.z = a;
  });
}

inline MotionSpec Pulse(const Skeleton& s, int frames, int bone, float amount) {
  return MakeMotion(s, frames, [&](int, float t, Frame& p) {
    const float k = 1.0f + amount * Wave(t);
    p[size_t(bone)].scale = {k, k, k};
  });
}

using ModelFn = ModelKit (*)();
using MotionFn = std::function<MotionSpec(const Skeleton&)>;

// Each file adds its makers.
void AddEnemyMakers(std::map<const Model*, ModelFn>* models, std::map<const Motion*, MotionFn>* motions);
void AddBossMakers(std::map<const Model*, ModelFn>* models, std::map<const Motion*, MotionFn>* motions);
void AddSceneryMakers(std::map<const Model*, ModelFn>* models, std::map<const Motion*, MotionFn>* motions);

}  // namespace tools::art
