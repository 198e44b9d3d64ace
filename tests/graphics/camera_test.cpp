#include "graphics/camera.h"

#include <gtest/gtest.h>

namespace {

TEST(Camera, ViewRectAndCullRectAfterInit) {
  DX9_CCamera cam;
  ASSERT_TRUE(cam.Init(1280, 720));
  CamRect r;
  ASSERT_TRUE(cam.GetViewRect(&r));
  EXPECT_NEAR(r.left, -14.24f, 0.01f);
  EXPECT_NEAR(r.top, 8.01f, 0.01f);
  EXPECT_NEAR(r.right, 14.24f, 0.01f);
  EXPECT_NEAR(r.bottom, -8.01f, 0.01f);
  EXPECT_FLOAT_EQ(cam.m_CullRect.left, -256);
  EXPECT_FLOAT_EQ(cam.m_CullRect.top, -144);
  EXPECT_FLOAT_EQ(cam.m_CullRect.right, 1536);
  EXPECT_FLOAT_EQ(cam.m_CullRect.bottom, 864);

  // The world origin lies straight ahead, 30 units away.
  plat::Vec3 o{0, 0, 0}, v;
  plat::Vec3TransformCoord(&v, &o, &cam.m_View);
  EXPECT_NEAR(v.x, 0, 1e-5);
  EXPECT_NEAR(v.y, 0, 1e-5);
  EXPECT_NEAR(v.z, -30, 1e-4);

  cam.m_Pos = plat::Vec3{5, 0, 0};
  cam.UpdateView();
  ASSERT_TRUE(cam.GetViewRect(&r));
  EXPECT_NEAR(r.left, -19.24f, 0.01f);
  EXPECT_NEAR(r.right, 9.24f, 0.01f);
  CamRect off;
  cam.OffsetRect(-10, 10, 4, -4, &off);
  EXPECT_FLOAT_EQ(off.left, -15);
  EXPECT_FLOAT_EQ(off.right, 5);
  EXPECT_FLOAT_EQ(off.top, 4);
  EXPECT_FLOAT_EQ(off.bottom, -4);
}

// At the focus distance the culling rectangle (1.4 x the picture) spans
// x in +-20.0 and y in +-11.25; near is 1 unit before the eye, far 3000.
TEST(Camera, FrustumPlanes) {
  DX9_CCamera cam;
  cam.Init(1280, 720);
  struct Case {
    plat::Vec3 c;
    bool visible;
  } cases[] = {
      {{0, 0, 0}, true},       {{-19.5f, 0, 0}, true}, {{-20.5f, 0, 0}, false},
      {{19.5f, 0, 0}, true},   {{20.5f, 0, 0}, false}, {{0, 11.0f, 0}, true},
      {{0, 11.5f, 0}, false},  {{0, -11.0f, 0}, true}, {{0, -11.5f, 0}, false},
      {{0, 0, 28.5f}, true},   {{0, 0, 29.5f}, false}, {{0, 0, -2960}, true},
      {{0, 0, -2980}, false},
  };
  for (const Case& k : cases)
    EXPECT_EQ(cam.IsSphereVisible(k.c, 0.0f), k.visible) << k.c.x << "," << k.c.y << "," << k.c.z;

  // Every normal points out: the origin is on the inner side of all six.
  const plat::Vec3 origin{};
  for (const plat::Plane& p : cam.m_Frustum) EXPECT_LT(plat::PlaneDotCoord(&p, &origin), 0);

  // A sphere 1 unit outside the left plane: visible with radius 1.5, not 0.5.
  const plat::Plane& left = cam.m_Frustum[2];
  plat::Vec3 onPlane{-20.0f, 0, 0};
  float d = plat::PlaneDotCoord(&left, &onPlane);
  plat::Vec3 out = onPlane + plat::Vec3{left.a, left.b, left.c} * (1.0f - d);
  EXPECT_TRUE(cam.IsSphereVisible(out, 1.5f));
  EXPECT_FALSE(cam.IsSphereVisible(out, 0.5f));
}

TEST(Camera, OrthographicFarPlaneAndEyeOffsetRule) {
  DX9_CCamera cam;
  cam.Init(1280, 720);
  cam.m_Ortho = 1;
  for (float eyeZ : {-30.0f, -60.0f}) {
    ASSERT_TRUE(cam.SetEyeOffset({0, 0, eyeZ}));
    cam.UpdateView();
    cam.SetProjection(true);
    cam.UpdateFrustum();
    float nearD = cam.m_Frustum[4].d, farD = cam.m_Frustum[5].d;
    // Opposite normals along the view axis: the offsets add to the gap.
    EXPECT_NEAR(std::abs(nearD + farD), 3000.0f, 0.5f) << eyeZ;
  }
  // Offsets at or behind the focus are refused and the last good one kept.
  EXPECT_FALSE(cam.SetEyeOffset({0, 0, 0}));
  EXPECT_FALSE(cam.SetEyeOffset({0, 0, 5}));
  EXPECT_FLOAT_EQ(cam.m_Eye.z, -60.0f);
  cam.m_Eye = plat::Vec3{0, 0, 10};
  cam.UpdateView();
  EXPECT_FLOAT_EQ(cam.m_Eye.z, -60.0f);
}

}  // namespace
