#include <gtest/gtest.h>

#include <cmath>

#include "stage/stg_math.h"

namespace {

TEST(RandTest, FirstDrawsAreTheReferenceSequenceForSeed5489) {
  // The process-wide generator: this suite is the only one in the program
  // that draws from it.
  EXPECT_EQ(Rand_U32(), 3499211612u);
  EXPECT_EQ(Rand_U32(), 581869302u);
  EXPECT_EQ(Rand_U32(), 3890346734u);
  for (int i = 3; i < 9999; ++i) Rand_U32();
  EXPECT_EQ(Rand_U32(), 4123659995u);  // the reference 10000th output
}

TEST(RemapTest, LinearAndEmptyInterval) {
  EXPECT_FLOAT_EQ(Remap(0, 255, 0, 60, 30), 127.5f);
  EXPECT_FLOAT_EQ(Remap(10, 20, 0, 4, 1), 12.5f);
  EXPECT_FLOAT_EQ(Remap(10, 20, 0, 4, 8), 30.0f);  // not clamped
  // d == c: defined, no division.
  EXPECT_EQ(Remap(1, 2, 5, 5, 4), 1.0f);
  EXPECT_EQ(Remap(1, 2, 5, 5, 5), 2.0f);
}

TEST(WorldMatrixTest, RollReplacesRotationAndKeepsScaleAndPosition) {
  const float angles[3] = {0, 0, 3.1415927f / 2};
  plat::Matrix m, out;
  plat::MatrixTranslation(&m, 5, 2, 0);
  MakeWorldMatrix(&out, angles, nullptr, &m);
  EXPECT_NEAR(out.m[0][0], 0, 1e-6f);
  EXPECT_NEAR(out.m[0][1], 1, 1e-6f);
  EXPECT_NEAR(out.m[0][2], 0, 1e-6f);
  EXPECT_EQ(out.m[3][0], 5);
  EXPECT_EQ(out.m[3][1], 2);
  // Local -X now points to -Y.
  plat::Vec3 dir{-1, 0, 0}, w;
  plat::Vec3TransformNormal(&w, &dir, &out);
  EXPECT_NEAR(w.y, -1, 1e-6f);

  plat::Matrix scaled;
  plat::MatrixScaling(&scaled, 2, 2, 2);
  scaled.m[3][0] = 1;
  MakeWorldMatrix(&scaled, angles, nullptr, &scaled);  // in place
  const float len = std::sqrt(scaled.m[0][0] * scaled.m[0][0] + scaled.m[0][1] * scaled.m[0][1]);
  EXPECT_NEAR(len, 2, 1e-6f);
  EXPECT_EQ(scaled.m[3][0], 1);

  // With a parent: the parent's frame at m's position.
  plat::Matrix parent;
  plat::MatrixRotationZ(&parent, 3.1415927f / 2);
  parent.m[3][0] = 100;
  const float none[3] = {0, 0, 0};
  MakeWorldMatrix(&out, none, &parent, &m);
  EXPECT_NEAR(out.m[0][1], 1, 1e-6f);
  EXPECT_EQ(out.m[3][0], 5);
}

TEST(QuatAnglesTest, IdentityRollAndTheHalfPiLimit) {
  float a[3];
  EXPECT_TRUE(QuatToYawPitchRoll(plat::Quat{0, 0, 0, 1}, a));
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[1], 0);
  EXPECT_EQ(a[2], 0);

  plat::Quat q;
  plat::QuaternionRotationYawPitchRoll(&q, 0, 0, 0.7f);
  EXPECT_TRUE(QuatToYawPitchRoll(q, a));
  EXPECT_NEAR(a[2], 0.7f, 1e-6f);

  // s clamped to 1: asin(1) rounded to f32 is the f32 pi/2, which is above
  // the double pi/2, so the limit test holds on the rounded value.
  const float h = 0.75f;
  EXPECT_FALSE(QuatToYawPitchRoll(plat::Quat{0, h, 0, h}, a));
  EXPECT_EQ(a[1], 3.1415927f / 2);
  EXPECT_EQ(a[2], 0);
  EXPECT_FALSE(QuatToYawPitchRoll(plat::Quat{0, -h, 0, h}, a));
  EXPECT_EQ(a[1], -3.1415927f / 2);
}

TEST(SmallMathTest, PolarCosSinZeroAndScaleTrans) {
  float x, y, c, s;
  PolarOffset(&x, &y, 1, 2, 2, 0);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 2);
  CosSin(&c, &s, 0);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(s, 0);

  plat::Matrix m;
  plat::MatrixTranslation(&m, 1, 2, 3);
  ZeroMatrix3x4(&m);
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 4; ++k) EXPECT_EQ(m.m[r][k], 0);
  }
  EXPECT_EQ(m.m[3][0], 1);
  EXPECT_EQ(m.m[3][3], 1);

  plat::Matrix r, st;
  plat::MatrixRotationZ(&r, 1.0f);
  r.m[0][0] *= 3;
  r.m[0][1] *= 3;
  r.m[3][1] = 7;
  MakeScaleTransMatrix(&r, &st);
  EXPECT_NEAR(st.m[0][0], 3, 1e-5f);
  EXPECT_NEAR(st.m[0][1], 0, 1e-6f);
  EXPECT_NEAR(st.m[1][1], 1, 1e-6f);
  EXPECT_EQ(st.m[3][1], 7);
}

}  // namespace
