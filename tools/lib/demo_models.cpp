#include "tools/lib/demo_models.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tools::art {

using namespace kit;

namespace {

// Until a model has its own shape: one ellipsoid per bone along -X.
ModelKit Placeholder(const Model& m) {
  ModelKit k;
  const int mat = k.AddMaterial("brass", {});
  for (size_t i = 0; i < m.bones.size(); ++i) {
    const float x = i == 0 ? 0.0f : -0.4f * float(i - 1);
    k.AddBone(m.bones[i].name, i == 0 ? -1 : 0, {x, 0, 0}, m.bones[i].hitRadius);
    const float r = std::max(0.2f, m.bones[i].hitRadius);
    Style s;
    s.material = mat;
    s.colour = 0xD8A846;
    s.bone = int(i);
    k.Ellipsoid(s, {x, 0, 0}, {r, r, r}, 12, 8);
  }
  Style s;
  s.material = mat;
  s.colour = 0x6A4A1C;
  k.Ellipsoid(s, {0, 0, 0}, {m.radius * 0.9f, m.radius * 0.3f, m.radius * 0.3f}, 12, 8);
  return k;
}

using ModelFn = ModelKit (*)();
using MotionFn = MotionSpec (*)(const Skeleton&);

const std::map<const Model*, ModelFn>& ModelMakers() {
  static const std::map<const Model*, ModelFn> makers = {};
  return makers;
}

const std::map<const Motion*, MotionFn>& MotionMakers() {
  static const std::map<const Motion*, MotionFn> makers = {};
  return makers;
}

}  // namespace

ModelKit MakeModelKit(const Model& m) {
  const auto& makers = ModelMakers();
  auto it = makers.find(&m);
  return it != makers.end() ? it->second() : Placeholder(m);
}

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

MotionSpec BuildMotion(const Motion& m, const Skeleton& skel) {
  const auto& makers = MotionMakers();
  auto it = makers.find(&m);
  if (it != makers.end()) return it->second(skel);
  return MakeMotion(skel, m.frames, [](int, float, Frame&) {});
}

MotionSpec BuildMotion(const Motion& m) { return BuildMotion(m, MakeModelKit(*m.model).skeleton()); }

}  // namespace tools::art
