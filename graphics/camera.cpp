/*
 * Builds the view and projection matrices and, from them, the frustum planes for sphere culling;
 * the visible world rectangle comes straight from the eye and position. UpdateView refreshes the
 * frustum itself but SetProjection does not, so a projection change needs UpdateFrustum after it.
 * UpdateFrustum also reads m_Ortho, which must match the projection held in m_Proj.
 */
#include "graphics/camera.h"

#include <cmath>

using plat::Matrix;
using plat::Vec3;

DX9_CCamera::DX9_CCamera() {
  plat::MatrixIdentity(&m_View);
  plat::MatrixIdentity(&m_Proj);
}

bool DX9_CCamera::Init(int32_t width, int32_t height) {
  m_Width = width;
  m_Height = height;
  m_Pos = Vec3{0, 0, 0};
  plat::QuaternionRotationYawPitchRoll(&m_Rot, 0, 0, 0);
  m_Eye = m_GoodEye = Vec3{0, 0, -30};
  UpdateView();
  m_Ortho = 0;
  SetProjection(false);
  m_Viewport = plat::Viewport{0, 0, uint32_t(width < 0 ? 0 : width), uint32_t(height < 0 ? 0 : height),
                              0.0f, 1.0f};
  float w = float(m_Viewport.width), h = float(m_Viewport.height);
  float x = float(m_Viewport.x), y = float(m_Viewport.y);
  // Culling margin of a fifth on each side: 1280x720 gives -256 to 1536 across and -144 to 864
  // down.
  m_CullRect = CamRect{x - 0.2f * w, y - 0.2f * h, x + w + 0.2f * w, y + h + 0.2f * h};
  UpdateFrustum();
  return true;
}

bool DX9_CCamera::SetEyeOffset(const Vec3& eye) {
  // Written as a negated test so that a NaN z is refused too.
  if (!(eye.z < 0.0f)) return false;
  m_Eye = m_GoodEye = eye;
  return true;
}

void DX9_CCamera::AcceptEye() {
  if (m_Eye.z < 0.0f)
    m_GoodEye = m_Eye;
  else
    m_Eye = m_GoodEye;
}

void DX9_CCamera::UpdateView() {
  AcceptEye();
  Matrix t, r, e;
  plat::MatrixTranslation(&t, m_Pos.x, m_Pos.y, m_Pos.z);
  plat::MatrixRotationQuaternion(&r, &m_Rot);
  plat::MatrixTranslation(&e, m_Eye.x, m_Eye.y, m_Eye.z);
  plat::MatrixMultiply(&m_View, &t, &r);
  plat::MatrixMultiply(&m_View, &m_View, &e);
  UpdateFrustum();
}

void DX9_CCamera::SetProjection(bool orthographic) {
  AcceptEye();
  float a = m_Height != 0 ? float(m_Width) / float(m_Height) : 1.0f;
  float h = 2.0f * std::tan(15.0f * plat::kPi / 180.0f);
  if (!orthographic) {
    plat::MatrixPerspectiveRH(&m_Proj, a * h, h, 1.0f, 3000.0f);
    return;
  }
  Matrix o, s;
  // Scaling by the inverse eye distance makes the orthographic picture match the perspective one
  // at that distance: with eye z -30 both show about 0.536 * 30 = 16.1 units of height.
  float k = 1.0f / -m_Eye.z;
  plat::MatrixOrthoRH(&o, a * h, h, 1.0f, 3000.0f);
  plat::MatrixScaling(&s, k, k, k);
  plat::MatrixMultiply(&m_Proj, &o, &s);
}

void DX9_CCamera::UpdateFrustum() {
  // Unprojection divides by the viewport size; with no area the old planes stay.
  if (m_Viewport.width == 0 || m_Viewport.height == 0) return;
  const CamRect& c = m_CullRect;
  const float cx[4] = {c.left, c.right, c.left, c.right};
  const float cy[4] = {c.top, c.top, c.bottom, c.bottom};
  Matrix identity;
  Matrix farProj = m_Proj;
  if (m_Ortho) {
    Matrix t;
    // SetProjection's scale also changes depth, so maxZ need not lie 3000 away; the near corners
    // are pushed 3000 along the view instead.
    plat::MatrixTranslation(&t, 0, 0, 3000.0f);
    plat::MatrixMultiply(&farProj, &t, &m_Proj);
  }
  Vec3 n[4], f[4];  // left-top, right-top, left-bottom, right-bottom
  for (int i = 0; i < 4; ++i) {
    Vec3 sn{cx[i], cy[i], m_Viewport.minZ};
    plat::Vec3Unproject(&n[i], &sn, &m_Viewport, &m_Proj, &m_View, &identity);
    Vec3 sf{cx[i], cy[i], m_Ortho ? m_Viewport.minZ : m_Viewport.maxZ};
    plat::Vec3Unproject(&f[i], &sf, &m_Viewport, &farProj, &m_View, &identity);
  }
  enum { LT, RT, LB, RB };
  // The point order makes the normals face outward, as IsSphereVisible expects; swapping two
  // points would cull what is inside.
  const Vec3* pts[6][3] = {
      {&f[LT], &n[LT], &n[RT]},  // top
      {&f[LB], &n[RB], &n[LB]},  // bottom
      {&f[LT], &n[LB], &n[LT]},  // left
      {&f[RT], &n[RT], &n[RB]},  // right
      {&n[LT], &n[LB], &n[RT]},  // near
      {&f[LT], &f[RT], &f[LB]},  // far
  };
  for (int i = 0; i < 6; ++i) {
    plat::PlaneFromPoints(&m_Frustum[i], pts[i][0], pts[i][1], pts[i][2]);
    plat::PlaneNormalize(&m_Frustum[i], &m_Frustum[i]);
  }
}

bool DX9_CCamera::IsSphereVisible(const Vec3& centre, float radius) const {
  for (const plat::Plane& p : m_Frustum) {
    float d = p.a * centre.x + p.b * centre.y + p.c * centre.z + p.d;
    if (d > radius) return false;
  }
  return true;
}

bool DX9_CCamera::GetViewRect(CamRect* out) const {
  if (!out) return true;
  float z = m_Eye.z + m_Pos.z;
  // 0.267 is about tan(15 degrees), half of SetProjection's view angle; rotation is ignored. With
  // m_Pos 0, eye z -30 and 1280x720, k is 8.01 and the rectangle reaches 14.24 sideways and 8.01
  // up and down.
  float k = -0.267f * z;
  float a = m_Height != 0 ? float(m_Width) / float(m_Height) : 1.0f;
  *out = CamRect{-a * k - m_Pos.x, k - m_Pos.y, a * k - m_Pos.x, -k - m_Pos.y};
  return true;
}

void DX9_CCamera::OffsetRect(float x0, float x1, float y0, float y1, CamRect* out) const {
  if (!out) return;
  *out = CamRect{x0 - m_Pos.x, y0 - m_Pos.y, x1 - m_Pos.x, y1 - m_Pos.y};
}
