/*
 * Builds and combines 4x4 matrices, quaternions and planes, and carries points between world and
 * screen space. Vectors are rows multiplied from the left, so translation sits in row 3 and the
 * product a * b applies a first. View and projection matrices are right-handed, with the camera
 * looking down -z and depth running from 0 at the near plane to 1 at the far one. Angles are in
 * radians. Where an output has the same type as an input the two may be one object, because inputs
 * are read before the output is written.
 */
#include "platform/math.h"

namespace plat {

float Vec3Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Vec3Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Vec3Length(const Vec3& v) { return std::sqrt(Vec3Dot(v, v)); }
Vec3 Vec3Normalize(const Vec3& v) {
  float l = Vec3Length(v);
  // A zero vector stays zero instead of becoming NaN. Only an exact zero length is caught.
  if (l == 0.0f) return {0, 0, 0};
  return {v.x / l, v.y / l, v.z / l};
}

// Relies on a default Matrix being the identity. The builders below start from it and write only
// the cells that differ.
Matrix* MatrixIdentity(Matrix* out) {
  *out = Matrix{};
  return out;
}

Matrix* MatrixMultiply(Matrix* out, const Matrix* a, const Matrix* b) {
  // The product is gathered in a local because callers pass the same matrix as input and output,
  // as Vec3Project does with m.
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] +
                  a->m[i][3] * b->m[3][j];
  *out = r;
  return out;
}

Matrix* MatrixTranslation(Matrix* out, float x, float y, float z) {
  MatrixIdentity(out);
  out->m[3][0] = x;
  out->m[3][1] = y;
  out->m[3][2] = z;
  return out;
}

Matrix* MatrixScaling(Matrix* out, float x, float y, float z) {
  MatrixIdentity(out);
  out->m[0][0] = x;
  out->m[1][1] = y;
  out->m[2][2] = z;
  return out;
}

// A positive angle turns +y towards +z: at 90 degrees row 1 becomes (0, 0, 1).
Matrix* MatrixRotationX(Matrix* out, float a) {
  float s = std::sin(a), c = std::cos(a);
  MatrixIdentity(out);
  out->m[1][1] = c;
  out->m[1][2] = s;
  out->m[2][1] = -s;
  out->m[2][2] = c;
  return out;
}

// A positive angle turns +z towards +x, which is why the minus sign sits in row 0 here and in the
// lower row for X and Z.
Matrix* MatrixRotationY(Matrix* out, float a) {
  float s = std::sin(a), c = std::cos(a);
  MatrixIdentity(out);
  out->m[0][0] = c;
  out->m[0][2] = -s;
  out->m[2][0] = s;
  out->m[2][2] = c;
  return out;
}

// A positive angle turns +x towards +y: at 90 degrees row 0 becomes (0, 1, 0).
Matrix* MatrixRotationZ(Matrix* out, float a) {
  float s = std::sin(a), c = std::cos(a);
  MatrixIdentity(out);
  out->m[0][0] = c;
  out->m[0][1] = s;
  out->m[1][0] = -s;
  out->m[1][1] = c;
  return out;
}

// Expects a unit quaternion; another length would bring scale and skew into the result. For a
// quarter turn about z, q.z and q.w are both about 0.707, so m[0][1] = 2 * 0.5 = 1, the same as
// MatrixRotationZ gives.
Matrix* MatrixRotationQuaternion(Matrix* out, const Quat* qp) {
  Quat q = *qp;
  MatrixIdentity(out);
  out->m[0][0] = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
  out->m[0][1] = 2.0f * (q.x * q.y + q.z * q.w);
  out->m[0][2] = 2.0f * (q.x * q.z - q.y * q.w);
  out->m[1][0] = 2.0f * (q.x * q.y - q.z * q.w);
  out->m[1][1] = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
  out->m[1][2] = 2.0f * (q.y * q.z + q.x * q.w);
  out->m[2][0] = 2.0f * (q.x * q.z + q.y * q.w);
  out->m[2][1] = 2.0f * (q.y * q.z - q.x * q.w);
  out->m[2][2] = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
  return out;
}

Matrix* MatrixTranspose(Matrix* out, const Matrix* m) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
  *out = r;
  return out;
}

// Inverts by cofactors: inv collects the adjugate, which is then divided by the determinant.
// Returns null and leaves out untouched when the determinant is exactly 0, so callers must test
// the result; det, if given, is written in both cases.
Matrix* MatrixInverse(Matrix* out, float* det, const Matrix* mp) {
  // Flat view of the rows: element [i][j] is m[4 * i + j].
  const float* m = &mp->m[0][0];
  float inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  // Expands the determinant along row 0. The adjugate is transposed, so the cofactors of that row
  // lie in column 0 of inv, at 0, 4, 8 and 12.
  float d = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  if (det) *det = d;
  if (d == 0.0f) return nullptr;
  float id = 1.0f / d;
  Matrix r;
  for (int i = 0; i < 16; ++i) (&r.m[0][0])[i] = inv[i] * id;
  *out = r;
  return out;
}

// Here w and h are the size of the view volume at the near plane, so x = w / 2 there lands on 1
// after the divide. The planes must differ, or the depth terms divide by zero.
Matrix* MatrixPerspectiveRH(Matrix* out, float w, float h, float zn, float zf) {
  *out = Matrix{};
  out->m[0][0] = 2.0f * zn / w;
  out->m[1][1] = 2.0f * zn / h;
  out->m[2][2] = zf / (zn - zf);
  // Puts -z into the output w, so the later divide by w shrinks things with distance in front of
  // the camera.
  out->m[2][3] = -1.0f;
  // With zn = 1 and zf = 3 both depth terms are -1.5: z = -1 gives 1.5 - 1.5 = 0, and z = -3 gives
  // 4.5 - 1.5 = 3, which divided by w = 3 is 1.
  out->m[3][2] = zn * zf / (zn - zf);
  out->m[3][3] = 0.0f;
  return out;
}

// Here fovy is the full vertical angle and aspect is width over height. A 90 degree angle gives ys
// = 1, and an aspect of 2 then makes the x scale 0.5.
Matrix* MatrixPerspectiveFovRH(Matrix* out, float fovy, float aspect, float zn, float zf) {
  float ys = 1.0f / std::tan(fovy / 2.0f);
  *out = Matrix{};
  out->m[0][0] = ys / aspect;
  out->m[1][1] = ys;
  out->m[2][2] = zf / (zn - zf);
  out->m[2][3] = -1.0f;
  out->m[3][2] = zn * zf / (zn - zf);
  out->m[3][3] = 0.0f;
  return out;
}

// Leaves the last column as in the identity, so w stays 1 and size does not change with distance.
// Depth is linear: z = -zn gives 0 and z = -zf gives 1.
Matrix* MatrixOrthoRH(Matrix* out, float w, float h, float zn, float zf) {
  MatrixIdentity(out);
  out->m[0][0] = 2.0f / w;
  out->m[1][1] = 2.0f / h;
  out->m[2][2] = 1.0f / (zn - zf);
  out->m[3][2] = zn / (zn - zf);
  return out;
}

// The camera axes go into columns, which is the inverse of the camera's own rotation, and the dot
// products in row 3 move the eye to the origin. The eye must differ from the target and up must
// not be parallel to the view line, or axes collapse to zero.
Matrix* MatrixLookAtRH(Matrix* out, const Vec3* eye, const Vec3* at, const Vec3* up) {
  Vec3 z = Vec3Normalize(*eye - *at);
  Vec3 x = Vec3Normalize(Vec3Cross(*up, z));
  // Needs no normalizing, as z and x are already unit length and perpendicular.
  Vec3 y = Vec3Cross(z, x);
  MatrixIdentity(out);
  out->m[0][0] = x.x; out->m[0][1] = y.x; out->m[0][2] = z.x;
  out->m[1][0] = x.y; out->m[1][1] = y.y; out->m[1][2] = z.y;
  out->m[2][0] = x.z; out->m[2][1] = y.z; out->m[2][2] = z.z;
  out->m[3][0] = -Vec3Dot(x, *eye);
  out->m[3][1] = -Vec3Dot(y, *eye);
  out->m[3][2] = -Vec3Dot(z, *eye);
  return out;
}

// Equals turning by roll about z first, then pitch about x, then yaw about y. The half angles come
// from the quaternion form, where w is the cosine of half the turn.
Quat* QuaternionRotationYawPitchRoll(Quat* out, float yaw, float pitch, float roll) {
  float sy = std::sin(yaw * 0.5f), cy = std::cos(yaw * 0.5f);
  float sp = std::sin(pitch * 0.5f), cp = std::cos(pitch * 0.5f);
  float sr = std::sin(roll * 0.5f), cr = std::cos(roll * 0.5f);
  out->x = cy * sp * cr + sy * cp * sr;
  out->y = sy * cp * cr - cy * sp * sr;
  out->z = cy * cp * sr - sy * sp * cr;
  out->w = cy * cp * cr + sy * sp * sr;
  return out;
}

// Expects a pure rotation; scale in the matrix would distort the result. It first finds a
// component that is large enough to divide by, then derives the others from sums or differences of
// mirrored cells.
Quat* QuaternionRotationMatrix(Quat* out, const Matrix* mp) {
  const Matrix& m = *mp;
  float trace = m.m[0][0] + m.m[1][1] + m.m[2][2] + 1.0f;
  Quat q;
  // For a rotation this trace equals 4 * w * w, so s is four times w. The identity gives trace 4,
  // s = 4 and w = 1.
  if (trace > 1.0f) {
    float s = 2.0f * std::sqrt(trace);
    q.x = (m.m[1][2] - m.m[2][1]) / s;
    q.y = (m.m[2][0] - m.m[0][2]) / s;
    q.z = (m.m[0][1] - m.m[1][0]) / s;
    q.w = 0.25f * s;
  } else {
    // With w small, dividing by it would lose precision, so the largest diagonal cell picks x, y
    // or z as the divisor. A half turn about x has the diagonal 1, -1, -1: s = 4, x = 1 and w = 0.
    int maxi = 0;
    for (int i = 1; i < 3; ++i)
      if (m.m[i][i] > m.m[maxi][maxi]) maxi = i;
    float s;
    switch (maxi) {
      case 0:
        s = 2.0f * std::sqrt(1.0f + m.m[0][0] - m.m[1][1] - m.m[2][2]);
        q.x = 0.25f * s;
        q.y = (m.m[0][1] + m.m[1][0]) / s;
        q.z = (m.m[0][2] + m.m[2][0]) / s;
        q.w = (m.m[1][2] - m.m[2][1]) / s;
        break;
      case 1:
        s = 2.0f * std::sqrt(1.0f + m.m[1][1] - m.m[0][0] - m.m[2][2]);
        q.x = (m.m[0][1] + m.m[1][0]) / s;
        q.y = 0.25f * s;
        q.z = (m.m[1][2] + m.m[2][1]) / s;
        q.w = (m.m[2][0] - m.m[0][2]) / s;
        break;
      default:
        s = 2.0f * std::sqrt(1.0f + m.m[2][2] - m.m[0][0] - m.m[1][1]);
        q.x = (m.m[0][2] + m.m[2][0]) / s;
        q.y = (m.m[1][2] + m.m[2][1]) / s;
        q.z = 0.25f * s;
        q.w = (m.m[0][1] - m.m[1][0]) / s;
        break;
    }
  }
  *out = q;
  return out;
}

Quat* QuaternionNormalize(Quat* out, const Quat* q) {
  float l = std::sqrt(q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w);
  if (l == 0.0f) {
    *out = Quat{0, 0, 0, 0};
    return out;
  }
  *out = Quat{q->x / l, q->y / l, q->z / l, q->w / l};
  return out;
}

// Expects unit quaternions. At t = 0 the result is a; at t = 1 it is b, or b negated when the dot
// product was negative, which is the same rotation.
Quat* QuaternionSlerp(Quat* out, const Quat* a, const Quat* b, float t) {
  float dot = a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
  float sign = 1.0f;
  // A quaternion and its negative are the same rotation, so b is flipped when needed to take the
  // shorter arc.
  if (dot < 0) {
    dot = -dot;
    sign = -1.0f;
  }
  float ka, kb;
  // Near-equal inputs make sin(th) approach 0, so they are blended linearly. This branch also
  // catches a dot rounded slightly above 1, which acos could not take.
  if (1.0f - dot > 0.001f) {
    float th = std::acos(dot);
    ka = std::sin((1 - t) * th) / std::sin(th);
    kb = std::sin(t * th) / std::sin(th);
  } else {
    ka = 1 - t;
    kb = t;
  }
  kb *= sign;
  *out = Quat{ka * a->x + kb * b->x, ka * a->y + kb * b->y, ka * a->z + kb * b->z,
              ka * a->w + kb * b->w};
  return out;
}

// Treats the point as having w = 1, so row 3 is added in full. The result is not divided by w.
Vec4* Vec3Transform(Vec4* out, const Vec3* vp, const Matrix* mp) {
  Vec3 v = *vp;
  const Matrix& m = *mp;
  Vec4 r;
  r.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0];
  r.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1];
  r.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2];
  r.w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + m.m[3][3];
  *out = r;
  return out;
}

// Adds the divide by w that perspective needs. The matrix must not give w = 0 for this point.
Vec3* Vec3TransformCoord(Vec3* out, const Vec3* v, const Matrix* m) {
  Vec4 r;
  Vec3Transform(&r, v, m);
  float w = r.w;
  *out = Vec3{r.x / w, r.y / w, r.z / w};
  return out;
}

// Leaves out row 3, so directions are not translated. The length is not restored, so a scaling
// matrix changes it.
Vec3* Vec3TransformNormal(Vec3* out, const Vec3* vp, const Matrix* mp) {
  Vec3 v = *vp;
  const Matrix& m = *mp;
  *out = Vec3{v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
              v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
              v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
  return out;
}

// Null matrices count as the identity, and a null viewport leaves the result in clip range after
// the divide.
Vec3* Vec3Project(Vec3* out, const Vec3* v, const Viewport* vp, const Matrix* proj,
                  const Matrix* view, const Matrix* world) {
  Matrix m;
  MatrixIdentity(&m);
  if (world) MatrixMultiply(&m, &m, world);
  if (view) MatrixMultiply(&m, &m, view);
  if (proj) MatrixMultiply(&m, &m, proj);
  Vec3 r;
  Vec3TransformCoord(&r, v, &m);
  if (vp) {
    // Maps -1..1 to pixels and flips y, since screen rows grow downwards. In an 800 by 600
    // viewport at 0, 0, the point (0.5, 0.5) becomes x = 600 and y = 150.
    r.x = vp->x + (1.0f + r.x) * vp->width / 2.0f;
    r.y = vp->y + (1.0f - r.y) * vp->height / 2.0f;
    r.z = vp->minZ + r.z * (vp->maxZ - vp->minZ);
  }
  *out = r;
  return out;
}

// Runs Vec3Project backwards, so it must be given the same viewport and matrices. The viewport
// needs a nonzero width, height and depth range. With 800 by 600 at 0, 0, pixel (600, 150) returns
// to (0.5, 0.5) before the inverse is applied.
Vec3* Vec3Unproject(Vec3* out, const Vec3* v, const Viewport* vp, const Matrix* proj,
                    const Matrix* view, const Matrix* world) {
  Matrix m;
  MatrixIdentity(&m);
  if (world) MatrixMultiply(&m, &m, world);
  if (view) MatrixMultiply(&m, &m, view);
  if (proj) MatrixMultiply(&m, &m, proj);
  Matrix inv;
  if (!MatrixInverse(&inv, nullptr, &m)) inv = m;
  Vec3 r = *v;
  if (vp) {
    r.x = 2.0f * (r.x - vp->x) / vp->width - 1.0f;
    r.y = 1.0f - 2.0f * (r.y - vp->y) / vp->height;
    r.z = (r.z - vp->minZ) / (vp->maxZ - vp->minZ);
  }
  Vec3TransformCoord(out, &r, &inv);
  return out;
}

// The order of the points sets which side the normal faces. For (0,0,5), (1,0,5), (0,1,5) the
// normal is (0,0,1) and d is -5. Points on one line have no normal and give a zero plane.
Plane* PlaneFromPoints(Plane* out, const Vec3* a, const Vec3* b, const Vec3* c) {
  Vec3 n = Vec3Normalize(Vec3Cross(*b - *a, *c - *a));
  *out = Plane{n.x, n.y, n.z, -Vec3Dot(n, *a)};
  return out;
}

// Scales d along with the normal, so the plane stays where it is and PlaneDotCoord then yields a
// true signed distance.
Plane* PlaneNormalize(Plane* out, const Plane* p) {
  float l = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
  if (l == 0.0f) {
    *out = Plane{0, 0, 0, 0};
    return out;
  }
  *out = Plane{p->a / l, p->b / l, p->c / l, p->d / l};
  return out;
}

// Positive on the side the normal points to. For the plane (0, 0, 1, -5) the point (0, 0, 7) gives
// 2.
float PlaneDotCoord(const Plane* p, const Vec3* v) { return p->a * v->x + p->b * v->y + p->c * v->z + p->d; }

}  // namespace plat
