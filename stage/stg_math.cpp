/*
 * Keeps one process-wide random generator and offers stateless helpers for angles and placement
 * matrices. Random words are made 624 at a time and handed out one per draw, so the number a
 * caller gets depends on how many draws came before it anywhere in the process. The matrix helpers
 * hold the translation in row 3 and build their parts in locals before writing the result.
 */
#include "stage/stg_math.h"

#include <cmath>

namespace {
// Reference MT19937 state; index 625 means not seeded yet.
struct Mt19937 {
  uint32_t mt[624];
  int index = 625;
};
Mt19937 g_Rand;
}  // namespace

void Rand_Init() {
  g_Rand.mt[0] = 5489u;
  for (int i = 1; i < 624; ++i) {
    const uint32_t prev = g_Rand.mt[i - 1];
    g_Rand.mt[i] = 1812433253u * (prev ^ (prev >> 30)) + static_cast<uint32_t>(i);
  }
  // Marks the block as used up, so the next draw mixes the seed words before handing any out.
  g_Rand.index = 624;
}

uint32_t Rand_U32() {
  static constexpr uint32_t kMag01[2] = {0u, 0x9908b0dfu};
  if (g_Rand.index == 625) Rand_Init();
  uint32_t* mt = g_Rand.mt;
  if (g_Rand.index >= 624) {
    int k = 0;
    for (; k < 624 - 397; ++k) {
      const uint32_t y = (mt[k] & 0x80000000u) | (mt[k + 1] & 0x7fffffffu);
      mt[k] = mt[k + 397] ^ (y >> 1) ^ kMag01[y & 1u];
    }
    // From k = 227 on, the partner word lies 227 places back and was already renewed in this pass
    // (k = 227 reads mt[0]), so the words must be renewed in ascending order.
    for (; k < 623; ++k) {
      const uint32_t y = (mt[k] & 0x80000000u) | (mt[k + 1] & 0x7fffffffu);
      mt[k] = mt[k + (397 - 624)] ^ (y >> 1) ^ kMag01[y & 1u];
    }
    const uint32_t y = (mt[623] & 0x80000000u) | (mt[0] & 0x7fffffffu);
    mt[623] = mt[396] ^ (y >> 1) ^ kMag01[y & 1u];
    g_Rand.index = 0;
  }
  // The shifts below scramble only this copy; the stored word must stay raw for the next renewal.
  uint32_t y = mt[g_Rand.index++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

// The result is not clamped: Remap(0, 10, 2, 4, 3) has step 5 and gives 5, while x = 5 gives 15.
float Remap(float a, float b, float c, float d, float x) {
  const float span = d - c;
  if (span == 0.0f) return x < c ? a : b;
  const float step = (b - a) / span;
  const float scaled = step * (x - c);
  return scaled + a;
}

bool QuatToYawPitchRoll(const plat::Quat& q, float out[3]) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  float s = 2.0f * (w * y - x * z);
  // Rounding can push s just past 1, where asin would return NaN.
  if (s > 1.0f) s = 1.0f;
  if (s < -1.0f) s = -1.0f;
  out[1] = static_cast<float>(std::asin(static_cast<double>(s)));
  // The limits are tested on the rounded angle against pi/2 in f32.
  const double halfPi = static_cast<double>(plat::kPi / 2.0f);
  const double pitch = static_cast<double>(out[1]);
  // Here the first and third turns share one axis, so out[0] carries both.
  if (pitch >= halfPi || pitch <= -halfPi) {
    const double a = std::atan2(static_cast<double>(2.0f * x * y - 2.0f * w * z),
                                static_cast<double>(1.0f - 2.0f * (z * z + x * x)));
    out[0] = static_cast<float>(pitch >= halfPi ? a : -a);
    out[2] = 0.0f;
    return false;
  }
  out[0] = static_cast<float>(std::atan2(static_cast<double>(2.0f * (x * w + z * y)),
                                         static_cast<double>(1.0f - 2.0f * (y * y + x * x))));
  out[2] = static_cast<float>(std::atan2(static_cast<double>(2.0f * (w * z + x * y)),
                                         static_cast<double>(1.0f - 2.0f * (y * y + z * z))));
  return true;
}

plat::Matrix* MakeScaleTransMatrix(const plat::Matrix* m, plat::Matrix* out) {
  // Lengths are never negative, so mirroring is lost: a row (0, -2, 0) gives scale 2.
  auto len = [&](int r) {
    return std::sqrt(m->m[r][0] * m->m[r][0] + m->m[r][1] * m->m[r][1] + m->m[r][2] * m->m[r][2]);
  };
  plat::Matrix s, t;
  plat::MatrixScaling(&s, len(0), len(1), len(2));
  plat::MatrixTranslation(&t, m->m[3][0], m->m[3][1], m->m[3][2]);
  return plat::MatrixMultiply(out, &s, &t);
}

plat::Matrix* MakeWorldMatrix(plat::Matrix* out, const float angles[3], const plat::Matrix* parent,
                              const plat::Matrix* m) {
  plat::Quat q;
  plat::QuaternionRotationYawPitchRoll(&q, angles[0], angles[1], angles[2]);
  plat::Matrix r;
  plat::MatrixRotationQuaternion(&r, &q);
  plat::Matrix base;
  if (parent) {
    // The parent's scale is kept and m's is ignored.
    base = *parent;
    base.m[3][0] = m->m[3][0];
    base.m[3][1] = m->m[3][1];
    base.m[3][2] = m->m[3][2];
  } else {
    MakeScaleTransMatrix(m, &base);
  }
  return plat::MatrixMultiply(out, &r, &base);
}

void PolarOffset(float* outX, float* outY, float x, float y, float r, float a) {
  *outX = x + r * std::cos(a);
  *outY = y + r * std::sin(a);
}

void CosSin(float* outC, float* outS, float a) {
  *outC = std::cos(a);
  *outS = std::sin(a);
}

void ZeroMatrix3x4(plat::Matrix* m) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) m->m[r][c] = 0.0f;
  }
}
