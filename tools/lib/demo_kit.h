// A small procedural modelling kit over ModelSpec and MotionSpec: bones with
// bind positions, toon materials over one colour atlas and ramp textures,
// and primitives (lathes, ellipsoids, rounded boxes, extruded outlines,
// gears, quads) that carry normals, UVs and skin weights. Build() cuts the
// triangles into parts of one material and at most 16 bones each.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/math.h"
#include "tools/lib/model_writer.h"

namespace tools::kit {

using plat::Matrix;
using plat::Vec2;
using plat::Vec3;

// Toon ramps: how light falls off across a material.
enum class Ramp {
  Metal,  // three hard bands and a bright rim: brass, steel
  Soft,   // two gentle bands: cloth, balloons, clouds
  Flat,   // no shading at all: glows, lamps, the sky
};

struct MaterialDesc {
  Ramp ramp = Ramp::Metal;
  float ink = 0.04f;       // outline width; 0 draws no outline
  float highlight = 0.6f;  // specular strength
  float power = 24.0f;
  float ambient = 0.35f;
  // A plain textured lambert instead of toon: one cheap pass, no ink (and
  // the cheapest, unlit pass on a chara with flag 12). For big backdrops.
  bool lambert = false;
  // A lambert in this one colour (0xRRGGBB), without the texture: cheaper
  // still for the many pixels of a backdrop that needs no more.
  bool untextured = false;
  uint32_t colour = 0xFFFFFF;
};

// What a primitive is made of: a material, a colour (0xRRGGBB) and the bone
// its vertices follow (or a weight function for soft skinning).
struct Style {
  int material = 0;
  uint32_t colour = 0xFFFFFF;
  int bone = 0;
  std::function<std::vector<SkinWeight>(const Vec3& p)> weights;  // model-space position
};

struct Skeleton {
  struct Joint {
    std::string name;
    int parent = -1;
    Vec3 pos;  // bind position in model space
    float hit = 0;
  };
  std::vector<Joint> joints;
  Matrix rootPose;  // rest local of bone 0 (the presentation turn)

  int Find(const std::string& name) const;
  Vec3 Rel(int bone) const;  // bind position relative to the parent's
};

// One bone's part of a motion frame: scaled, turned about X, then Y, then Z
// (radians) at the joint, and moved.
struct BonePose {
  Vec3 rot, move;
  Vec3 scale{1, 1, 1};
};
using Frame = std::vector<BonePose>;

class ModelKit {
 public:
  int AddBone(const std::string& name, int parent, Vec3 bindPos, float hitRadius = 0);
  void SetRootPose(const Matrix& m) { skel_.rootPose = m; }
  int AddMaterial(const std::string& name, const MaterialDesc& desc);

  // Surface of revolution about the local X axis: profile points (x, radius).
  // colours, when given, colour the band after each profile point.
  // Only the angles a0..a1 (radians from +Y toward +Z) when given: a shell.
  void Lathe(const Style& s, const std::vector<Vec2>& profile, int segments, const Matrix& xf,
             const std::vector<uint32_t>& colours = {}, float a0 = 0.0f, float a1 = 0.0f);
  void Ellipsoid(const Style& s, Vec3 centre, Vec3 radii, int segments, int rings, const Matrix& xf = Matrix());
  // A box with rounded edges: half sizes, and how round (0.05 sharp, 1 round).
  void RoundBox(const Style& s, Vec3 centre, Vec3 half, float round, const Matrix& xf = Matrix(), int n = 1);
  // A flat outline in the XY plane (star-shaped about its centroid),
  // extruded along Z from -depth/2 to +depth/2 with bevelled rims.
  void Extrude(const Style& s, const std::vector<Vec2>& outline, float depth, float bevel,
               const Matrix& xf = Matrix());
  // A toothed ring in the XY plane, its axle along Z.
  void Gear(const Style& s, int teeth, float rOuter, float rRoot, float rHole, float depth,
            const Matrix& xf = Matrix());
  // A flat outline in the XY plane (star-shaped about its centroid) seen
  // from the front only: cheap for backdrop sprinkles.
  void Fan(const Style& s, const std::vector<Vec2>& outline, const Matrix& xf = Matrix());
  // A double-sided quad (corners in order).
  void Quad(const Style& s, Vec3 a, Vec3 b, Vec3 c, Vec3 d, const Matrix& xf = Matrix());
  // A panel facing +Z from (x0, y0) to (x1, y1), shading smoothly from the
  // first colour at the bottom to the last at the top.
  void GradientPanel(const Style& s, float x0, float y0, float x1, float y1, const std::vector<uint32_t>& colours,
                     float z = 0);
  // A raw triangle list (positions and normals), for odd shapes.
  void Triangles(const Style& s, const std::vector<Vec3>& pos, const std::vector<Vec3>& nrm, const Matrix& xf);

  // Triangles made so far; a solid is the range [first, end) of them.
  size_t FaceCount() const { return faces_.size(); }
  // Leaves out every triangle of a solid that lies wholly inside another:
  // solids here are closed and convex (ellipsoids), rigid on one bone, and
  // opaque without ink, so no view from outside them sees those triangles.
  void DropEnclosed(const std::vector<std::pair<size_t, size_t>>& solids);

  const Skeleton& skeleton() const { return skel_; }
  ModelSpec Build(const std::string& name, const std::vector<DX9_CAttachPoint>& attach = {}) const;

 private:
  struct Vtx {
    Vec3 p, n;
    Vec2 uv;
    std::vector<SkinWeight> w;
  };
  uint32_t Vertex(const Style& s, Vec3 p, Vec3 n, const Matrix& xf, const Matrix& nxf, const Vec2* uv = nullptr);
  void Tri(const Style& s, uint32_t a, uint32_t b, uint32_t c);
  Vec2 Cell(uint32_t colour);

  Skeleton skel_;
  std::vector<std::pair<std::string, MaterialDesc>> materials_;
  std::vector<uint32_t> cells_;  // atlas colours
  std::vector<Vtx> verts_;
  struct Face {
    int material;
    uint32_t v[3];
  };
  std::vector<Face> faces_;
};

// Matrix helpers (row vectors: the left factor applies first).
Matrix T(float x, float y, float z);
Matrix S(float x, float y, float z);
Matrix Rx(float a);
Matrix Ry(float a);
Matrix Rz(float a);
Matrix operator*(const Matrix& a, const Matrix& b);
float Deg(float degrees);

// The rest frame of a skeleton (every bone at rest).
Frame RestFrame(const Skeleton& s);
// A motion of frames poses; frame(f, t, pose) fills pose for frame f,
// t = f / frames (so a loop's last frame leads back to frame 0). The root
// ends with present (the skeleton's rest turn when null).
MotionSpec MakeMotion(const Skeleton& s, int frames, const std::function<void(int f, float t, Frame&)>& frame,
                      const Matrix* present = nullptr);
// Root presentation turn: top leaning toward the viewer; facing +X when
// right is set.
Matrix Present(float leanDegrees, bool right = false, float turn = -1.0f);

// Easing and waves.
float Smooth(float t);  // 0..1 smoothstep
float Wave(float t, float cycles = 1.0f, float phase = 0.0f);  // sin(2 pi (t cycles + phase))
float Mix(float a, float b, float t);

}  // namespace tools::kit
