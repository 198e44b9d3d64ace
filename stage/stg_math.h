// Math helpers and the random-number generator the actors share.
#pragma once
#include <cstdint>

#include "platform/math.h"

// The next output of the process-wide MT19937 (seeded with 5489 on the
// first draw, never reseeded).
uint32_t Rand_U32();
// Seeds the generator with 5489; only Rand_U32 calls it.
void Rand_Init();

// a + (b - a) / (d - c) x (x - c), rounded to f32 at every step. An empty
// interval (d == c) gives a before it and b from it on.
float Remap(float a, float b, float c, float d, float x);

// Angles of a quaternion: out[1] the pitch; in the normal case out[0] about
// X and out[2] about Z (result true); at +-pi/2 out[2] is 0 (result false).
bool QuatToYawPitchRoll(const plat::Quat& q, float out[3]);

// Scaling(row lengths of m) x Translation(m's translation); m may be out.
plat::Matrix* MakeScaleTransMatrix(const plat::Matrix* m, plat::Matrix* out);
// Rotation from yaw/pitch/roll (about Y, X, Z); without a parent it replaces
// m's rotation keeping scale and position, with one it is applied in the
// parent's frame at m's position. m may be out.
plat::Matrix* MakeWorldMatrix(plat::Matrix* out, const float angles[3], const plat::Matrix* parent,
                              const plat::Matrix* m);
void PolarOffset(float* outX, float* outY, float x, float y, float r, float a);
void CosSin(float* outC, float* outS, float a);
// Rows 1 to 3 := 0; the translation row stays.
void ZeroMatrix3x4(plat::Matrix* m);
