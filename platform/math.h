// Row-vector math with Direct3D's layout: p' = p x M, and in A x B the left
// factor is applied first. Outputs may alias inputs. All f32.
#pragma once
#include <cmath>
#include <cstdint>

namespace plat {

struct Vec2 {
  float x = 0, y = 0;
};
struct Vec3 {
  float x = 0, y = 0, z = 0;
};
struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
};
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
};
struct Plane {
  float a = 0, b = 0, c = 0, d = 0;
};
struct Matrix {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  float& operator()(int r, int c) { return m[r][c]; }
  float operator()(int r, int c) const { return m[r][c]; }
};
struct Viewport {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  float minZ = 0, maxZ = 1;
};

constexpr float kPi = 3.1415927f;

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Vec3Dot(const Vec3& a, const Vec3& b);
Vec3 Vec3Cross(const Vec3& a, const Vec3& b);
float Vec3Length(const Vec3& v);
Vec3 Vec3Normalize(const Vec3& v);  // zero stays zero

Matrix* MatrixIdentity(Matrix* out);
Matrix* MatrixMultiply(Matrix* out, const Matrix* a, const Matrix* b);  // a then b
Matrix* MatrixTranslation(Matrix* out, float x, float y, float z);
Matrix* MatrixScaling(Matrix* out, float x, float y, float z);
Matrix* MatrixRotationX(Matrix* out, float angle);
Matrix* MatrixRotationY(Matrix* out, float angle);
Matrix* MatrixRotationZ(Matrix* out, float angle);
Matrix* MatrixRotationQuaternion(Matrix* out, const Quat* q);
Matrix* MatrixTranspose(Matrix* out, const Matrix* m);
// Null when the matrix is singular (out untouched); det may be null.
Matrix* MatrixInverse(Matrix* out, float* det, const Matrix* m);
Matrix* MatrixPerspectiveRH(Matrix* out, float w, float h, float zn, float zf);
Matrix* MatrixPerspectiveFovRH(Matrix* out, float fovy, float aspect, float zn, float zf);
Matrix* MatrixOrthoRH(Matrix* out, float w, float h, float zn, float zf);
Matrix* MatrixLookAtRH(Matrix* out, const Vec3* eye, const Vec3* at, const Vec3* up);

Quat* QuaternionRotationYawPitchRoll(Quat* out, float yaw, float pitch, float roll);
Quat* QuaternionRotationMatrix(Quat* out, const Matrix* m);
Quat* QuaternionNormalize(Quat* out, const Quat* q);
Quat* QuaternionSlerp(Quat* out, const Quat* a, const Quat* b, float t);

// (x, y, z, 1) x M, divided by w.
Vec3* Vec3TransformCoord(Vec3* out, const Vec3* v, const Matrix* m);
// (x, y, z, 0) x M.
Vec3* Vec3TransformNormal(Vec3* out, const Vec3* v, const Matrix* m);
Vec4* Vec3Transform(Vec4* out, const Vec3* v, const Matrix* m);
// Screen point (viewport pixels, depth in [minZ, maxZ]) back to world space.
Vec3* Vec3Unproject(Vec3* out, const Vec3* v, const Viewport* vp, const Matrix* proj,
                    const Matrix* view, const Matrix* world);
Vec3* Vec3Project(Vec3* out, const Vec3* v, const Viewport* vp, const Matrix* proj,
                  const Matrix* view, const Matrix* world);

Plane* PlaneFromPoints(Plane* out, const Vec3* a, const Vec3* b, const Vec3* c);
Plane* PlaneNormalize(Plane* out, const Plane* p);
float PlaneDotCoord(const Plane* p, const Vec3* v);

}  // namespace plat
