/*
 * Builds skinned toon models and their motions from simple shapes. The shape methods turn
 * profiles, boxes, outlines and gears into vertices and triangles through Vertex and Tri, which
 * append to one shared vertex list and one face list, while colours collect as cells of a small
 * shared atlas. Build then reads the bones, materials, cells, vertices and faces and assembles a
 * ModelSpec without changing the kit, so it belongs after the last shape. MakeMotion works from
 * the same Skeleton and samples a pose callback into local matrices per frame. Matrices compose
 * left to right: the left factor acts on a point first.
 */
#include "tools/lib/demo_kit.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace tools::kit {

constexpr float kPi = plat::kPi;

Matrix T(float x, float y, float z) {
  Matrix m;
  plat::MatrixTranslation(&m, x, y, z);
  return m;
}
Matrix S(float x, float y, float z) {
  Matrix m;
  plat::MatrixScaling(&m, x, y, z);
  return m;
}
Matrix Rx(float a) {
  Matrix m;
  plat::MatrixRotationX(&m, a);
  return m;
}
Matrix Ry(float a) {
  Matrix m;
  plat::MatrixRotationY(&m, a);
  return m;
}
Matrix Rz(float a) {
  Matrix m;
  plat::MatrixRotationZ(&m, a);
  return m;
}
// The left matrix acts first, so S(...) * T(...) scales about the origin and then moves. Swapping
// the two would scale the offset as well.
Matrix operator*(const Matrix& a, const Matrix& b) {
  Matrix m;
  plat::MatrixMultiply(&m, &a, &b);
  return m;
}
float Deg(float d) { return d * kPi / 180.0f; }
// Eases from 0 to 1 with zero slope at both ends; t outside that range is clamped. For example
// 0.25 gives 0.0625 * 2.5 = 0.156.
float Smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}
// The phase counts in cycles, not radians: 0.25 starts the wave at its peak. A whole number of
// cycles makes t = 1 meet t = 0, which a looping motion needs.
float Wave(float t, float cycles, float phase) { return std::sin(2.0f * kPi * (t * cycles + phase)); }
// t is not clamped, so values outside 0 to 1 extrapolate past a or b.
float Mix(float a, float b, float t) { return a + (b - a) * t; }

// A turn of zero or more wins over the right flag and counts in half turns, so 0.5 is 90 degrees;
// a negative turn leaves the choice to the flag, 180 or 0 degrees. The yaw comes first and the
// lean second, which keeps the lean about the fixed X axis whichever way the model faces.
Matrix Present(float lean, bool right, float turn) {
  const float yaw = turn >= 0.0f ? kPi * turn : (right ? kPi : 0.0f);
  return Ry(yaw) * Rx(Deg(lean));
}

namespace {

Vec3 Xform(const Vec3& p, const Matrix& m) {
  Vec3 o;
  plat::Vec3TransformCoord(&o, &p, &m);
  return o;
}
// Normalizes again after the transform, because a matrix with scale changes a normal's length.
Vec3 XformN(const Vec3& n, const Matrix& m) {
  Vec3 o;
  plat::Vec3TransformNormal(&o, &n, &m);
  return plat::Vec3Normalize(o);
}
// The inverse transpose keeps normals perpendicular to their surface under uneven scale, such as
// the stretched sphere of Ellipsoid. A matrix with no inverse is used as it is.
Matrix NormalMatrix(const Matrix& m) {
  Matrix inv, t;
  if (!plat::MatrixInverse(&inv, nullptr, &m)) return m;
  plat::MatrixTranspose(&t, &inv);
  return t;
}
Vec2 Sub(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
// A zero-length vector comes back as zero instead of dividing by zero, so repeated points in a
// profile or outline yield a zero normal rather than NaN.
Vec2 Norm2(Vec2 v) {
  const float l = std::sqrt(v.x * v.x + v.y * v.y);
  return l > 0 ? Vec2{v.x / l, v.y / l} : Vec2{};
}

// The atlas is 64 x 64 pixels: 16 x 16 cells of 4 pixels, room for 256 colours. Cell,
// GradientPanel and Build must agree on this layout.
constexpr int kCellPx = 4, kCells = 16, kAtlas = kCellPx * kCells;

}  // namespace

int Skeleton::Find(const std::string& name) const {
  for (size_t i = 0; i < joints.size(); ++i)
    if (joints[i].name == name) return int(i);
  return -1;
}

// Joint positions are stored in model space; this gives the offset from the parent, which the
// local matrices of Build and MakeMotion need. A root's offset is its own position.
Vec3 Skeleton::Rel(int bone) const {
  const Joint& j = joints[size_t(bone)];
  return j.parent < 0 ? j.pos : j.pos - joints[size_t(j.parent)].pos;
}

// Returns the index that styles and child bones refer to. Add a parent before its children: Build
// walks the joints in order and reads the parent's rest matrix while handling the child.
int ModelKit::AddBone(const std::string& name, int parent, Vec3 pos, float hit) {
  skel_.joints.push_back({name, parent, pos, hit});
  return int(skel_.joints.size()) - 1;
}

int ModelKit::AddMaterial(const std::string& name, const MaterialDesc& d) {
  materials_.push_back({name, d});
  return int(materials_.size()) - 1;
}

// Returns the texture coordinate of a colour's cell, adding the cell on first use. It points at
// the cell's centre, two pixels from each edge, to keep neighbouring colours out of the filtering.
// Index 17, for example, is column 1, row 1, so both coordinates are (4 + 2) / 64 = 0.094.
Vec2 ModelKit::Cell(uint32_t colour) {
  size_t i = 0;
  while (i < cells_.size() && cells_[i] != colour) ++i;
  if (i == cells_.size() && cells_.size() < size_t(kCells * kCells)) cells_.push_back(colour);
  // Once all 256 cells are taken, a new colour falls back to the first cell.
  if (i >= cells_.size()) i = 0;
  const float cx = float(i % kCells), cy = float(i / kCells);
  return {(cx * kCellPx + kCellPx * 0.5f) / kAtlas, (cy * kCellPx + kCellPx * 0.5f) / kAtlas};
}

// Every shape's vertices pass through here. The point and normal move into model space at once,
// and a colour becomes an atlas coordinate unless the caller passes its own uv.
uint32_t ModelKit::Vertex(const Style& s, Vec3 p, Vec3 n, const Matrix& xf, const Matrix& nxf, const Vec2* uv) {
  Vtx v;
  v.p = Xform(p, xf);
  v.n = XformN(n, nxf);
  v.uv = uv ? *uv : Cell(s.colour);
  // The weight callback sees the transformed position, so it must reason in model space, not in
  // the shape's own coordinates. Without a callback the vertex follows s.bone alone.
  if (s.weights)
    v.w = s.weights(v.p);
  else
    v.w = {{uint32_t(s.bone), 1.0f}};
  verts_.push_back(std::move(v));
  return uint32_t(verts_.size() - 1);
}

void ModelKit::Tri(const Style& s, uint32_t a, uint32_t b, uint32_t c) { faces_.push_back({s.material, {a, b, c}}); }

// Spins a profile of (position along X, radius) points about the X axis. The profile should run
// toward +X: its band normals and triangle winding then both face away from the axis. Different a0
// and a1 make an open shell over that arc; equal values make a full turn. Band i takes colours[i]
// where given, otherwise the style's colour.
void ModelKit::Lathe(const Style& s, const std::vector<Vec2>& prof, int seg, const Matrix& xf,
                     const std::vector<uint32_t>& colours, float a0, float a1) {
  if (prof.size() < 2 || seg < 3) return;
  const bool shell = a1 != a0;
  auto angle = [&](int j) {
    // On a full turn j % seg brings the last column back to angle 0 exactly, so the seam closes
    // without a rounding gap.
    return shell ? a0 + (a1 - a0) * float(j) / float(seg) : 2.0f * kPi * float(j % seg) / float(seg);
  };
  const Matrix nxf = NormalMatrix(xf);
  const size_t n = prof.size();
  // Smooth normals per profile point; a sharp turn (over 50 degrees) keeps
  // each band's own normal.
  auto bandNormal = [&](size_t i) {
    Vec2 t = Norm2(Sub(prof[i + 1], prof[i]));
    return Vec2{-t.y, t.x};  // (axial, radial)
  };
  for (size_t i = 0; i + 1 < n; ++i) {
    Style bs = s;
    if (i < colours.size()) bs.colour = colours[i];
    Vec2 nb = bandNormal(i);
    Vec2 ends[2] = {nb, nb};
    if (i > 0) {
      const Vec2 no = bandNormal(i - 1);
      // 0.64 is the cosine of about 50 degrees: a 45 degree bend (0.71) is smoothed, a right angle
      // (0) stays hard. Both bands at a shared point average the same two normals, so they agree
      // and the shading runs on across the joint.
      if (nb.x * no.x + nb.y * no.y > 0.64f) ends[0] = Norm2({nb.x + no.x, nb.y + no.y});
    }
    if (i + 2 < n) {
      const Vec2 no = bandNormal(i + 1);
      if (nb.x * no.x + nb.y * no.y > 0.64f) ends[1] = Norm2({nb.x + no.x, nb.y + no.y});
    }
    std::vector<uint32_t> ring[2];
    for (int e = 0; e < 2; ++e) {
      const Vec2 p = prof[i + size_t(e)];
      // Uses seg + 1 columns, so the triangle loop can take j + 1 without wrapping.
      for (int j = 0; j <= seg; ++j) {
        const float a = angle(j);
        const float c = std::cos(a), sn = std::sin(a);
        ring[e].push_back(Vertex(bs, {p.x, p.y * c, p.y * sn}, {ends[e].x, ends[e].y * c, ends[e].y * sn}, xf, nxf));
      }
    }
    for (int j = 0; j < seg; ++j) {
      uint32_t a = ring[0][size_t(j)], b = ring[0][size_t(j) + 1], c = ring[1][size_t(j) + 1],
               d = ring[1][size_t(j)];
      Tri(bs, a, b, c);
      Tri(bs, a, c, d);
    }
  }
  // Caps where the profile ends open (a closed profile needs none).
  const bool closed = std::fabs(prof.front().x - prof.back().x) < 1e-5f && std::fabs(prof.front().y - prof.back().y) < 1e-5f;
  for (int e = 0; e < 2 && !closed && !shell; ++e) {
    const Vec2 p = e == 0 ? prof.front() : prof.back();
    // An end on the axis already closes to a point and needs no disc.
    if (p.y <= 1e-4f) continue;
    Style bs = s;
    // Each cap takes the colour of the band it touches; the last of n points ends band n - 2.
    if (e == 1 && n - 2 < colours.size()) bs.colour = colours[n - 2];
    if (e == 0 && !colours.empty()) bs.colour = colours[0];
    const float dir = e == 0 ? -1.0f : 1.0f;
    const uint32_t c = Vertex(bs, {p.x, 0, 0}, {dir, 0, 0}, xf, nxf);
    std::vector<uint32_t> r;
    for (int j = 0; j <= seg; ++j) {
      const float a = 2.0f * kPi * float(j % seg) / float(seg);
      r.push_back(Vertex(bs, {p.x, p.y * std::cos(a), p.y * std::sin(a)}, {dir, 0, 0}, xf, nxf));
    }
    for (int j = 0; j < seg; ++j) {
      // The first cap faces -X and the last one +X, so their triangles wind in opposite
      // directions.
      if (e == 0)
        Tri(bs, c, r[size_t(j) + 1], r[size_t(j)]);
      else
        Tri(bs, c, r[size_t(j)], r[size_t(j) + 1]);
    }
  }
}

// Sweeps a unit half circle from the -X pole to the +X pole and leaves the radii to the matrix;
// Lathe's normal matrix corrects the shading for uneven radii. Use at least 4 rings for a smooth
// surface: 4 rings bend 45 degrees per band, while 3 bend 60 and stay faceted under Lathe's limit.
void ModelKit::Ellipsoid(const Style& s, Vec3 c, Vec3 r, int seg, int rings, const Matrix& xf) {
  std::vector<Vec2> prof;
  for (int i = 0; i <= rings; ++i) {
    const float a = kPi * float(i) / float(rings);
    prof.push_back({-std::cos(a), std::sin(a)});
  }
  // The sine of a float pi is not exactly zero, so both poles are pinned to the axis.
  prof.front().y = 0;
  prof.back().y = 0;
  Lathe(s, prof, seg, S(r.x, r.y, r.z) * T(c.x, c.y, c.z) * xf);
}

void ModelKit::RoundBox(const Style& s, Vec3 c, Vec3 h, float round, const Matrix& xf, int n) {
  // The radius is a share of the smallest half extent, so round must not exceed 1, or the inner
  // box would turn inside out and the clamp below would get crossed bounds. The tiny minimum keeps
  // a direction to normalize even for round 0. With h = (2, 1, 1) and round 0.5 the radius is 0.5
  // and the inner box (1.5, 0.5, 0.5).
  const float rad = std::max(1e-4f, round * std::min({h.x, h.y, h.z}));
  const Vec3 inner{h.x - rad, h.y - rad, h.z - rad};
  auto grid = [&](float half) {
    std::vector<float> g;
    for (int k = 0; k <= n; ++k) g.push_back(-half + rad * (1.0f - std::sin(0.5f * kPi * float(k) / float(n))));
    for (int k = n; k >= 0; --k) g.push_back(half - rad * (1.0f - std::sin(0.5f * kPi * float(k) / float(n))));
    return g;
  };
  const std::vector<float> gx = grid(h.x), gy = grid(h.y), gz = grid(h.z);
  const Matrix nxf = NormalMatrix(xf);
  // Faces: axis of the normal, sign, and the (u, v) axes with u x v outward.
  struct F {
    int axis;
    float sign;
    int u, v;
  } faces[6] = {{0, 1, 1, 2}, {0, -1, 2, 1}, {1, 1, 2, 0}, {1, -1, 0, 2}, {2, 1, 0, 1}, {2, -1, 1, 0}};
  const std::vector<float>* grids[3] = {&gx, &gy, &gz};
  const float hs[3] = {h.x, h.y, h.z}, in[3] = {inner.x, inner.y, inner.z};
  for (const F& f : faces) {
    const auto& gu = *grids[f.u];
    const auto& gv = *grids[f.v];
    std::vector<uint32_t> idx;
    for (float v : gv) {
      for (float u : gu) {
        float q[3];
        q[f.axis] = f.sign * hs[f.axis];
        q[f.u] = u;
        q[f.v] = v;
        float cl[3], d[3];
        // Finds the nearest point of the inner box; what remains of q points outward from it.
        // Stepping the radius along that direction puts the vertex on the rounded surface, and the
        // same direction is its normal.
        for (int k = 0; k < 3; ++k) {
          cl[k] = std::clamp(q[k], -in[k], in[k]);
          d[k] = q[k] - cl[k];
        }
        Vec3 dn = plat::Vec3Normalize({d[0], d[1], d[2]});
        Vec3 p{cl[0] + dn.x * rad + c.x, cl[1] + dn.y * rad + c.y, cl[2] + dn.z * rad + c.z};
        idx.push_back(Vertex(s, p, dn, xf, nxf));
      }
    }
    const size_t w = gu.size();
    for (size_t j = 0; j + 1 < gv.size(); ++j)
      for (size_t i = 0; i + 1 < w; ++i) {
        uint32_t a = idx[j * w + i], b = idx[j * w + i + 1], cc = idx[(j + 1) * w + i + 1], d = idx[(j + 1) * w + i];
        Tri(s, a, b, cc);
        Tri(s, a, cc, d);
      }
  }
}

// Pulls an XY outline into a solid centred on z = 0, with bevelled edges. The faces are fans from
// the average of the points, so that point must see the whole outline; a deeply concave shape
// would fold over itself.
void ModelKit::Extrude(const Style& s, const std::vector<Vec2>& outlineIn, float depth, float bevel,
                       const Matrix& xf) {
  std::vector<Vec2> ol = outlineIn;
  if (ol.size() < 3) return;
  float area = 0;
  for (size_t i = 0; i < ol.size(); ++i) {
    const Vec2 a = ol[i], b = ol[(i + 1) % ol.size()];
    area += a.x * b.y - b.x * a.y;
  }
  // A negative area means the outline runs clockwise. Reversing it lets the edge normals (e.y,
  // -e.x) point outward and the windings below hold for either input order.
  if (area < 0) std::reverse(ol.begin(), ol.end());
  const size_t n = ol.size();
  Vec2 cen{};
  for (auto p : ol) cen = {cen.x + p.x / float(n), cen.y + p.y / float(n)};
  std::vector<Vec2> en(n), vn(n), inset(n);
  for (size_t i = 0; i < n; ++i) {
    Vec2 e = Norm2(Sub(ol[(i + 1) % n], ol[i]));
    en[i] = {e.y, -e.x};
  }
  for (size_t i = 0; i < n; ++i) {
    const Vec2 a = en[(i + n - 1) % n], b = en[i];
    vn[i] = Norm2({a.x + b.x, a.y + b.y});
    // Dividing by the cosine of the half angle moves both adjoining edges in by the full bevel: at
    // a square corner a bevel of 0.1 shifts the point 0.141 along the diagonal. The floor of 0.3
    // stops sharp tips from shooting inward by more than 3.3 bevels.
    const float cosHalf = std::max(0.3f, vn[i].x * b.x + vn[i].y * b.y);
    inset[i] = {ol[i].x - vn[i].x * bevel / cosHalf, ol[i].y - vn[i].y * bevel / cosHalf};
  }
  const Matrix nxf = NormalMatrix(xf);
  // A bevel deeper than half the depth leaves zs at 0, so the two bevels meet in the middle and
  // the wall has no height.
  const float zf = depth * 0.5f, zs = std::max(0.0f, zf - bevel);
  // Front and back faces (fans from the centroid).
  for (int side = 0; side < 2; ++side) {
    const float z = side == 0 ? zf : -zf, nz = side == 0 ? 1.0f : -1.0f;
    const uint32_t c = Vertex(s, {cen.x, cen.y, z}, {0, 0, nz}, xf, nxf);
    std::vector<uint32_t> r;
    for (size_t i = 0; i < n; ++i) r.push_back(Vertex(s, {inset[i].x, inset[i].y, z}, {0, 0, nz}, xf, nxf));
    for (size_t i = 0; i < n; ++i) {
      if (side == 0)
        Tri(s, c, r[i], r[(i + 1) % n]);
      else
        Tri(s, c, r[(i + 1) % n], r[i]);
    }
  }
  // Rims: bevel, wall, bevel; per edge, smooth where the outline is round.
  auto ring = [&](size_t i, bool isInset, float z, Vec3 nrm) {
    const Vec2 p = isInset ? inset[i] : ol[i];
    return Vertex(s, {p.x, p.y, z}, nrm, xf, nxf);
  };
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    auto sideN = [&](size_t k) {
      Vec2 v = vn[k];
      // Compares half the corner's turn with about 23 degrees. An octagon's corners (cosine 0.924)
      // share a smooth normal, a hexagon's (0.866) keep each edge flat.
      if (v.x * en[i].x + v.y * en[i].y < 0.92f) v = en[i];
      return v;
    };
    const Vec2 ni = sideN(i), nj = sideN(j);
    struct Band {
      bool insetA, insetB;
      float za, zb;
      float nza, nzb;
    } bands[3] = {{true, false, zf, zs, 0.7f, 0.7f}, {false, false, zs, -zs, 0, 0}, {false, true, -zs, -zf, -0.7f, -0.7f}};
    for (const Band& b : bands) {
      // Skips bands without height: both bevels when bevel is 0, or the wall when the bevels use
      // up the depth.
      if (b.za - b.zb <= 1e-6f) continue;
      const float k = b.nza == 0 ? 1.0f : 0.7f;
      const uint32_t a0 = ring(i, b.insetA, b.za, plat::Vec3Normalize({ni.x * k, ni.y * k, b.nza}));
      const uint32_t b0 = ring(i, b.insetB, b.zb, plat::Vec3Normalize({ni.x * k, ni.y * k, b.nzb}));
      const uint32_t b1 = ring(j, b.insetB, b.zb, plat::Vec3Normalize({nj.x * k, nj.y * k, b.nzb}));
      const uint32_t a1 = ring(j, b.insetA, b.za, plat::Vec3Normalize({nj.x * k, nj.y * k, b.nza}));
      Tri(s, a0, b0, b1);
      Tri(s, a0, b1, a1);
    }
  }
}

// Cuts a gear in the XY plane, centred on z = 0, with four outline points per tooth. With 12 teeth
// a step is 30 degrees: the flank rises from 0 to 5.4, the tip runs to 15, the flank falls until
// 20.4, and the root runs on to the next tooth.
void ModelKit::Gear(const Style& s, int teeth, float rOut, float rRoot, float rHole, float depth, const Matrix& xf) {
  std::vector<Vec2> outer;
  for (int t = 0; t < teeth; ++t) {
    const float a0 = 2.0f * kPi * float(t) / float(teeth), step = 2.0f * kPi / float(teeth);
    const float fr[4] = {0.0f, 0.18f, 0.5f, 0.68f};
    const float rr[4] = {rRoot, rOut, rOut, rRoot};
    for (int k = 0; k < 4; ++k) {
      const float a = a0 + step * fr[k];
      outer.push_back({rr[k] * std::cos(a), rr[k] * std::sin(a)});
    }
  }
  const size_t n = outer.size();
  std::vector<Vec2> hole;
  for (size_t i = 0; i < n; ++i) {
    // Puts a hole point at the angle of every outline point, so both rings have equal counts and
    // the same index joins them into quads.
    const float a = std::atan2(outer[i].y, outer[i].x);
    hole.push_back({rHole * std::cos(a), rHole * std::sin(a)});
  }
  const Matrix nxf = NormalMatrix(xf);
  const float z = depth * 0.5f;
  for (int side = 0; side < 2; ++side) {
    const float zz = side == 0 ? z : -z, nz = side == 0 ? 1.0f : -1.0f;
    std::vector<uint32_t> o, h;
    for (size_t i = 0; i < n; ++i) {
      o.push_back(Vertex(s, {outer[i].x, outer[i].y, zz}, {0, 0, nz}, xf, nxf));
      h.push_back(Vertex(s, {hole[i].x, hole[i].y, zz}, {0, 0, nz}, xf, nxf));
    }
    for (size_t i = 0; i < n; ++i) {
      const size_t j = (i + 1) % n;
      if (side == 0) {
        Tri(s, h[i], o[i], o[j]);
        Tri(s, h[i], o[j], h[j]);
      } else {
        Tri(s, h[i], o[j], o[i]);
        Tri(s, h[i], h[j], o[j]);
      }
    }
  }
  // Outer wall, flat per edge; inner wall facing the axle.
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    Vec2 e = Norm2(Sub(outer[j], outer[i]));
    Vec3 nn{e.y, -e.x, 0};
    uint32_t a0 = Vertex(s, {outer[i].x, outer[i].y, z}, nn, xf, nxf);
    uint32_t b0 = Vertex(s, {outer[i].x, outer[i].y, -z}, nn, xf, nxf);
    uint32_t b1 = Vertex(s, {outer[j].x, outer[j].y, -z}, nn, xf, nxf);
    uint32_t a1 = Vertex(s, {outer[j].x, outer[j].y, z}, nn, xf, nxf);
    Tri(s, a0, b0, b1);
    Tri(s, a0, b1, a1);
    // Without a hole the inner points all lie on the axle; there is no wall to draw and no
    // direction to normalize.
    if (rHole > 1e-4f) {
      Vec3 hi = plat::Vec3Normalize({-hole[i].x, -hole[i].y, 0}), hj = plat::Vec3Normalize({-hole[j].x, -hole[j].y, 0});
      uint32_t c0 = Vertex(s, {hole[i].x, hole[i].y, z}, hi, xf, nxf);
      uint32_t d0 = Vertex(s, {hole[i].x, hole[i].y, -z}, hi, xf, nxf);
      uint32_t d1 = Vertex(s, {hole[j].x, hole[j].y, -z}, hj, xf, nxf);
      uint32_t c1 = Vertex(s, {hole[j].x, hole[j].y, z}, hj, xf, nxf);
      // Winds opposite to the outer wall, since this wall faces inward.
      Tri(s, c0, d1, d0);
      Tri(s, c0, c1, d1);
    }
  }
}

// A flat, one-sided sheet facing +Z in its own space. The outline may run either way: the sign of
// its area picks the winding. As with Extrude's faces, the average point must see the whole
// outline.
void ModelKit::Fan(const Style& s, const std::vector<Vec2>& ol, const Matrix& xf) {
  if (ol.size() < 3) return;
  const Matrix nxf = NormalMatrix(xf);
  Vec2 cen{};
  for (auto p : ol) cen = {cen.x + p.x / float(ol.size()), cen.y + p.y / float(ol.size())};
  const uint32_t c = Vertex(s, {cen.x, cen.y, 0}, {0, 0, 1}, xf, nxf);
  std::vector<uint32_t> r;
  for (auto p : ol) r.push_back(Vertex(s, {p.x, p.y, 0}, {0, 0, 1}, xf, nxf));
  float area = 0;
  for (size_t i = 0; i < ol.size(); ++i) {
    const Vec2 a = ol[i], b = ol[(i + 1) % ol.size()];
    area += a.x * b.y - b.x * a.y;
  }
  for (size_t i = 0; i < r.size(); ++i) {
    const size_t j = (i + 1) % r.size();
    if (area >= 0)
      Tri(s, c, r[i], r[j]);
    else
      Tri(s, c, r[j], r[i]);
  }
}

// Draws both sides, with separate vertices so that each side has its own normal. The corners go
// around the edge in order, and the normal comes from a, b and c alone, so d should lie in their
// plane.
void ModelKit::Quad(const Style& s, Vec3 a, Vec3 b, Vec3 c, Vec3 d, const Matrix& xf) {
  const Matrix nxf = NormalMatrix(xf);
  Vec3 nrm = plat::Vec3Normalize(plat::Vec3Cross(b - a, c - a));
  for (int side = 0; side < 2; ++side) {
    Vec3 nn = side == 0 ? nrm : nrm * -1.0f;
    uint32_t ia = Vertex(s, a, nn, xf, nxf), ib = Vertex(s, b, nn, xf, nxf), ic = Vertex(s, c, nn, xf, nxf),
             id = Vertex(s, d, nn, xf, nxf);
    if (side == 0) {
      Tri(s, ia, ib, ic);
      Tri(s, ia, ic, id);
    } else {
      Tri(s, ia, ic, ib);
      Tri(s, ia, id, ic);
    }
  }
}

// Stacks the colours from y0 to y1 at an even spacing. Fewer than two colours draw nothing, and
// those past the sixteenth are ignored. The style's colour has no effect, because the vertices
// bring their own uv.
void ModelKit::GradientPanel(const Style& s, float x0, float y0, float x1, float y1,
                             const std::vector<uint32_t>& colours, float z) {
  // The colours take one whole atlas row; the panel's texture coordinates
  // run along it, so filtering blends neighbouring cells smoothly.
  const size_t n = std::min<size_t>(colours.size(), kCells);
  if (n < 2) return;
  while (cells_.size() % kCells) cells_.push_back(colours[0]);
  // A panel needs a full free row after the padding; without one, nothing is drawn. With 18 cells
  // in use, 14 are padded and the panel takes row 2.
  if (cells_.size() + kCells > size_t(kCells * kCells)) return;
  const size_t row = cells_.size() / kCells;
  // Repeats the last colour to the end of the row, so the cell beside the last stop cannot bleed
  // another colour into it.
  for (size_t i = 0; i < size_t(kCells); ++i) cells_.push_back(colours[std::min(i, n - 1)]);
  const Matrix id;
  std::vector<uint32_t> left, right;
  for (size_t i = 0; i < n; ++i) {
    const float y = y0 + (y1 - y0) * float(i) / float(n - 1);
    const Vec2 uv{(float(i) * kCellPx + kCellPx * 0.5f) / kAtlas, (float(row) * kCellPx + kCellPx * 0.5f) / kAtlas};
    left.push_back(Vertex(s, {x0, y, z}, {0, 0, 1}, id, id, &uv));
    right.push_back(Vertex(s, {x1, y, z}, {0, 0, 1}, id, id, &uv));
  }
  for (size_t i = 0; i + 1 < n; ++i) {
    Tri(s, left[i], right[i], right[i + 1]);
    Tri(s, left[i], right[i + 1], left[i + 1]);
  }
}

// Removes faces hidden inside another solid. Each pair is a range of face indices, first included
// and end excluded, and each solid must be convex, since inside means behind all of its planes.
// Call it after the solids are built: removal renumbers the faces, so ranges taken earlier no
// longer apply.
void ModelKit::DropEnclosed(const std::vector<std::pair<size_t, size_t>>& solids) {
  // Each solid's face planes, facing out (away from its centre).
  struct Plane {
    Vec3 n;
    float d;
  };
  std::vector<std::vector<Plane>> planes(solids.size());
  for (size_t s = 0; s < solids.size(); ++s) {
    const auto [first, end] = solids[s];
    Vec3 centre{};
    float count = 0;
    for (size_t f = first; f < end && f < faces_.size(); ++f)
      for (uint32_t v : faces_[f].v) centre = centre + verts_[v].p, count += 1;
    if (count == 0) continue;
    centre = centre * (1.0f / count);
    for (size_t f = first; f < end && f < faces_.size(); ++f) {
      const Vec3 a = verts_[faces_[f].v[0]].p, b = verts_[faces_[f].v[1]].p, c = verts_[faces_[f].v[2]].p;
      Vec3 n = plat::Vec3Cross(b - a, c - a);
      const float len = plat::Vec3Length(n);
      if (len < 1e-6f) continue;  // a pole's sliver
      n = n * (1.0f / len);
      float d = plat::Vec3Dot(n, a);
      // Orients the plane by the solid's centre instead of trusting the triangle's winding.
      if (plat::Vec3Dot(n, centre) > d) n = n * -1.0f, d = -d;
      planes[s].push_back({n, d});
    }
  }
  // Inside by a margin, so that corners on another solid's surface count
  // as outside.
  constexpr float kMargin = 1e-3f;
  auto inside = [&](const Vec3& p, size_t s) {
    // A solid without planes encloses nothing; otherwise the loop below would find no objection
    // and call every point inside.
    if (planes[s].empty()) return false;
    for (const Plane& q : planes[s])
      if (plat::Vec3Dot(q.n, p) > q.d - kMargin) return false;
    return true;
  };
  std::vector<uint8_t> drop(faces_.size(), 0);
  for (size_t s = 0; s < solids.size(); ++s)
    for (size_t f = solids[s].first; f < solids[s].second && f < faces_.size(); ++f)
      for (size_t o = 0; o < solids.size() && !drop[f]; ++o) {
        if (o == s) continue;
        bool all = true;
        // All three corners must lie in the same other solid. A face that spans two solids stays,
        // even if their union hides it.
        for (uint32_t v : faces_[f].v) all = all && inside(verts_[v].p, o);
        drop[f] = all;
      }
  std::vector<Face> kept;
  for (size_t f = 0; f < faces_.size(); ++f)
    if (!drop[f]) kept.push_back(faces_[f]);
  // Vertices are kept, which leaves the indices in the remaining faces valid. Build still exports
  // them and counts them in the bounds.
  faces_ = std::move(kept);
}

// Takes a plain triangle list, three positions per triangle, with at least as many normals as
// positions. One or two positions left over at the end are ignored.
void ModelKit::Triangles(const Style& s, const std::vector<Vec3>& pos, const std::vector<Vec3>& nrm, const Matrix& xf) {
  const Matrix nxf = NormalMatrix(xf);
  for (size_t i = 0; i + 2 < pos.size(); i += 3) {
    uint32_t v[3];
    for (int k = 0; k < 3; ++k) v[k] = Vertex(s, pos[i + size_t(k)], nrm[i + size_t(k)], xf, nxf);
    Tri(s, v[0], v[1], v[2]);
  }
}

namespace {

void RampPixels(Ramp r, std::vector<uint8_t>* px) {
  constexpr int w = 32;
  for (int i = 0; i < w; ++i) {
    const float u = (float(i) + 0.5f) / float(w);
    float v = 1.0f;
    switch (r) {
      // The steps give hard toon bands. Over 32 pixels Metal has 12 dark, 8 middle, 9 light and 3
      // rim pixels.
      case Ramp::Metal: v = u < 0.38f ? 0.42f : u < 0.62f ? 0.7f : u < 0.9f ? 0.92f : 1.12f; break;
      case Ramp::Soft: v = u < 0.45f ? 0.62f : u < 0.75f ? 0.85f : 1.0f; break;
      case Ramp::Flat: v = 1.0f; break;
    }
    // Red and green share this value, while blue is cut by 3 percent: a v of 1.0 gives 255, 255,
    // 247, a warm white. Metal's 1.12 clamps to 255 in all three.
    const uint8_t b = uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    // Above 1 the rim is warmed toward white by the red channel only a little.
    px->insert(px->end(), {b, b, uint8_t(std::clamp(v * 0.97f, 0.0f, 1.0f) * 255.0f), 255});
  }
}

// Build uses these names both for the ramp textures and for the materials that refer to them, so
// the two always match.
const char* RampName(Ramp r) {
  switch (r) {
    case Ramp::Metal: return "ramp_metal";
    case Ramp::Soft: return "ramp_soft";
    case Ramp::Flat: return "ramp_flat";
  }
  return "ramp_flat";
}

}  // namespace

ModelSpec ModelKit::Build(const std::string& name, const std::vector<DX9_CAttachPoint>& attach) const {
  ModelSpec s;
  s.unused = name;
  const size_t nb = skel_.joints.size();
  // Bones: bind poses are pure translations; the root's rest pose carries
  // the presentation turn.
  std::vector<Matrix> restWorld(nb);
  for (size_t i = 0; i < nb; ++i) {
    const auto& j = skel_.joints[i];
    DX9_CBone b;
    b.Name = j.name;
    b.Parent = j.parent;
    const Vec3 rel = skel_.Rel(int(i));
    // Only roots take the presentation turn; children inherit it through their parent's rest
    // matrix.
    b.Local = j.parent < 0 ? T(rel.x, rel.y, rel.z) * skel_.rootPose : T(rel.x, rel.y, rel.z);
    b.Pose = b.Local;
    restWorld[i] = j.parent < 0 ? b.Local : b.Local * restWorld[size_t(j.parent)];
    b.World = restWorld[i];
    // Undoes the bind position, which has no turn in it. At rest the offset times the world matrix
    // therefore leaves just rootPose for every bone, and the whole model turns as one.
    b.Offset = T(-j.pos.x, -j.pos.y, -j.pos.z);
    b.HitRadius = j.hit;
    s.bones.push_back(b);
  }
  // Textures: the colour atlas and the ramps the materials use.
  ModelTextureSpec atlas{"atlas", "tex\\atlas.png", kAtlas, kAtlas, 4, {}};
  atlas.pixels.assign(size_t(kAtlas) * kAtlas * 4, 255);
  for (size_t c = 0; c < cells_.size(); ++c) {
    const int cx = int(c % kCells), cy = int(c / kCells);
    for (int y = 0; y < kCellPx; ++y)
      for (int x = 0; x < kCellPx; ++x) {
        uint8_t* p = &atlas.pixels[(size_t(cy * kCellPx + y) * kAtlas + size_t(cx * kCellPx + x)) * 4];
        p[0] = uint8_t(cells_[c] >> 16);
        p[1] = uint8_t(cells_[c] >> 8);
        p[2] = uint8_t(cells_[c]);
        p[3] = 255;
      }
  }
  s.textures.push_back(atlas);
  std::set<Ramp> ramps;
  for (const auto& m : materials_)
    if (!m.second.lambert) ramps.insert(m.second.ramp);
  for (Ramp r : ramps) {
    ModelTextureSpec t{RampName(r), std::string("tex\\") + RampName(r) + ".png", 32, 1, 4, {}};
    RampPixels(r, &t.pixels);
    s.textures.push_back(t);
  }
  for (const auto& [mname, d] : materials_) {
    // Three cases: a plain Lambert material carries its own colour, a textured one reads the atlas
    // in white, and the rest use the toon shader with atlas and ramp. The untextured flag counts
    // only together with lambert.
    if (d.lambert && d.untextured) {
      s.materials.push_back(LambertMaterial(mname, "", float((d.colour >> 16) & 0xFF) / 255.0f,
                                            float((d.colour >> 8) & 0xFF) / 255.0f, float(d.colour & 0xFF) / 255.0f,
                                            1, 1.0f));
      continue;
    }
    if (d.lambert) {
      s.materials.push_back(LambertMaterial(mname, "atlas", 1, 1, 1, 1, 1.0f));
      continue;
    }
    DX9_CMaterial m;
    m.Name = mname;
    m.Type = "cgfxShader";
    m.ShaderName = "toon.cgfx";
    m.ShadowOption = d.ink > 0 ? "ShadowOn" : "ShadowNone";
    m.LightDir[0] = 0.45f;
    m.LightDir[1] = -0.6f;
    m.LightDir[2] = -0.65f;
    m.Ambient = d.ambient;
    m.InkSize = d.ink;
    m.InkColor[0] = 0.10f;
    m.InkColor[1] = 0.06f;
    m.InkColor[2] = 0.03f;
    m.InkColor[3] = 1;
    m.ColorBlend = 1;
    m.ShadeBlend = 1;
    m.HighLight = d.highlight;
    m.HighLightBlend = 1;
    m.HighLightPower = d.power;
    m.Color[0] = m.Color[1] = m.Color[2] = m.Color[3] = 1;
    m.TextureName = "atlas";
    m.ToonTextureName = RampName(d.ramp);
    s.materials.push_back(m);
  }
  // One mesh; faces grouped by material, parts of at most 16 bones.
  ModelMeshSpec mesh;
  mesh.name = name + "_mesh";
  std::vector<Face> faces = faces_;
  // Brings each material's faces together so that they form few parts; the stable sort keeps the
  // order in which they were added within a material.
  std::stable_sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) { return a.material < b.material; });
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  for (const Vtx& v : verts_) {
    mesh.positions.push_back(v.p);
    mesh.normals.push_back(v.n);
    mesh.texCoords.push_back(v.uv);
    mesh.skins.push_back(v.w);
    // Rest position: the bind position moved by each weight's bone.
    Vec3 r{};
    for (const auto& w : v.w) {
      const Matrix m = skel_.joints.empty() ? Matrix() : s.bones[w.Bone].Offset * restWorld[w.Bone];
      // The weights are not normalized here, so a weight callback must return weights that sum to
      // 1 or the bounds will be off.
      r = r + Xform(v.p, m) * w.Weight;
    }
    const float c[3] = {r.x, r.y, r.z};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], c[k]);
      hi[k] = std::max(hi[k], c[k]);
    }
  }
  if (verts_.empty())
    for (int k = 0; k < 3; ++k) lo[k] = hi[k] = 0;
  for (int k = 0; k < 3; ++k) {
    s.boundMin[k] = lo[k];
    s.boundMax[k] = hi[k];
  }
  ModelPartSpec part;
  std::set<int32_t> palette;
  auto flush = [&](int32_t last) {
    if (last < part.firstFace) return;
    part.palette.assign(palette.begin(), palette.end());
    part.lastFace = last;
    part.triangleCount = uint32_t(last - part.firstFace + 1);
    mesh.parts.push_back(part);
  };
  for (size_t i = 0; i < faces.size(); ++i) {
    const Face& f = faces[i];
    // Tries the palette with this face's bones added. With 15 bones in the part and two new ones
    // from the face, 17 exceeds the limit, so a new part starts with just the bones of this face.
    std::set<int32_t> bones = palette;
    for (uint32_t v : f.v)
      for (const auto& w : verts_[v].w) bones.insert(int32_t(w.Bone));
    const bool newPart = i == 0 || f.material != part.materialIndex || bones.size() > size_t(kMaxPaletteSize);
    if (newPart) {
      if (i > 0) flush(int32_t(i) - 1);
      part = ModelPartSpec();
      part.materialIndex = f.material;
      part.firstFace = int32_t(i);
      palette.clear();
      for (uint32_t v : f.v)
        for (const auto& w : verts_[v].w) palette.insert(int32_t(w.Bone));
    } else {
      palette = bones;
    }
    MeshFace mf;
    // Positions, normals and texture coordinates were filled in step, one per vertex, so one index
    // serves all three slots.
    for (int c = 0; c < 3; ++c) mf.Corner[c][0] = mf.Corner[c][1] = mf.Corner[c][2] = f.v[c];
    mesh.faces.push_back(mf);
  }
  // The loop closes a part only when the next one begins, so the last part is closed here.
  if (!faces.empty()) flush(int32_t(faces.size()) - 1);
  s.meshes.push_back(std::move(mesh));
  s.attachPoints = attach;
  return s;
}

Frame RestFrame(const Skeleton& s) { return Frame(s.joints.size()); }

// Samples fn once per frame and stores local matrices in joint order, matching boneNames. A matrix
// in presentOr replaces the skeleton's own presentation turn for this motion.
MotionSpec MakeMotion(const Skeleton& s, int frames, const std::function<void(int, float, Frame&)>& fn,
                      const Matrix* presentOr) {
  const Matrix present = presentOr ? *presentOr : s.rootPose;
  MotionSpec m;
  for (const auto& j : s.joints) m.boneNames.push_back(j.name);
  for (int f = 0; f < frames; ++f) {
    // Starts from a fresh pose, so nothing fn sets carries over into the next frame; it must set
    // every moving joint each time.
    Frame pose = RestFrame(s);
    // Time runs from 0 up to but not including 1: four frames get 0, 0.25, 0.5 and 0.75. The
    // loop's end is thus not a duplicate of its first frame.
    fn(f, float(f) / float(frames), pose);
    std::vector<Matrix> mats;
    for (size_t i = 0; i < s.joints.size(); ++i) {
      const BonePose& p = pose[i];
      const Vec3 rel = s.Rel(int(i));
      // Scale and rotation act about the joint itself, because the offset from the parent comes
      // last. The rotations apply in the order X, Y, Z, and move adds to the rest offset instead
      // of replacing it.
      Matrix l = S(p.scale.x, p.scale.y, p.scale.z) * Rx(p.rot.x) * Ry(p.rot.y) * Rz(p.rot.z) *
                 T(rel.x + p.move.x, rel.y + p.move.y, rel.z + p.move.z);
      if (s.joints[i].parent < 0) l = l * present;
      mats.push_back(l);
    }
    m.frames.push_back(std::move(mats));
  }
  return m;
}

}  // namespace tools::kit
