// The game's single camera: view and projection for the chara drawing, the
// six frustum planes the scene update culls against, and the rectangle of
// the world the picture shows. A member of the main window.
#pragma once
#include <cstdint>

#include "platform/math.h"

struct CamRect {
  float left = 0, top = 0, right = 0, bottom = 0;
};

class DX9_CCamera {
 public:
  DX9_CCamera();

  bool Init(int32_t width, int32_t height);
  // Rebuilds the view from position, rotation and eye offset, then the frustum.
  void UpdateView();
  // Rebuilds the projection only (callers rebuild the frustum afterwards).
  void SetProjection(bool orthographic);
  void UpdateFrustum();
  bool IsSphereVisible(const plat::Vec3& centre, float radius) const;
  // World rectangle the camera shows, Y pointing up.
  bool GetViewRect(CamRect* out) const;
  // No camera move is ever in progress: both answer false at once.
  bool UpdateMove() { return false; }
  bool UpdateProjectionMove() { return false; }
  void OffsetRect(float x0, float x1, float y0, float y1, CamRect* out) const;

  // The eye must sit in front of the focus (z < 0); any other offset is
  // refused and the previous one kept. UpdateView applies the same rule to
  // a value written straight into m_Eye.
  bool SetEyeOffset(const plat::Vec3& eye);

  int32_t m_Width = 0, m_Height = 0;
  plat::Vec3 m_Pos;
  plat::Quat m_Rot;
  plat::Vec3 m_Eye{0, 0, -30};
  plat::Matrix m_View;
  plat::Matrix m_Proj;
  uint8_t m_Ortho = 0;
  plat::Viewport m_Viewport;
  // top, bottom, left, right, near, far; normals point out of the volume.
  plat::Plane m_Frustum[6];
  CamRect m_CullRect;

  plat::Vec3 m_LightDir{0, -1, -1};
  float m_LightColor[4] = {1, 1, 1, 1};
  plat::Vec3 m_FxLightDir{0, 1, 1};
  float m_FxLightColor[4] = {2, 2, 2, 1};

 private:
  void AcceptEye();
  plat::Vec3 m_GoodEye{0, 0, -30};
};
