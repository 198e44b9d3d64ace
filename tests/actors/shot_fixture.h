// The command fixture with the ten shot classes, difficulty factors of
// 0.8 / 1.0 / 1.2, and a stand-in player ship: a chara bound to the player
// class index whose class object does nothing, so its facing is the test's.
#pragma once
#include <cmath>
#include <vector>

#include "actors/player.h"
#include "actors/shots.h"
#include "command_fixture.h"

enum ShotIx : int32_t {
  kShot00 = 31,
  kShot01,
  kShot02,
  kShot03,
  kShot04,
  kShot05,
  kShot06,
  kShot07,
  kShot08,
  kShot09,
};

constexpr int32_t kEnemyShot = 3;
constexpr int32_t kPlayerShotAttr = 2;
constexpr int32_t kTargetAttr = 1;
constexpr float kPi = 3.1415927f;

class ShotFixture : public CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    Add<ActSTG_Shot_00>(kShot00);
    Add<ActSTG_Shot_01>(kShot01);
    Add<ActSTG_Shot_02>(kShot02);
    Add<ActSTG_Shot_03>(kShot03);
    Add<ActSTG_Shot_04>(kShot04);
    Add<ActSTG_Shot_05>(kShot05);
    Add<ActSTG_Shot_06>(kShot06);
    Add<ActSTG_Shot_07>(kShot07);
    Add<ActSTG_Shot_08>(kShot08);
    Add<ActSTG_Shot_09>(kShot09);
    Add<ActCom_Non>(kPlayer00ClassIndex);
    const float factors[6] = {0.8f, 1.0f, 1.2f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 6; ++i) record.LevelFactor[i] = factors[i];
  }

  // A shot chara of a class with an attribute; face: GameFlag 10.
  int32_t ShotChara(int32_t cls, const Params& p, int32_t attr = kEnemyShot, bool face = false) {
    const int32_t idx = MakeChara(cls, p);
    DX9_CChara* c = mgr.GetChara(idx);
    c->GameInt[0] = attr;
    c->GameFlag[10] = face;
    return idx;
  }
  // A chara that does nothing, of an attribute.
  int32_t TargetChara(int32_t attr = kTargetAttr, int32_t cls = kNon) {
    const int32_t idx = MakeChara(cls);
    mgr.GetChara(idx)->GameInt[0] = attr;
    return idx;
  }

  // Turned by deg about Z, scaled, at (x, y, z).
  static plat::Matrix Turned(float deg, float x, float y, float scale = 1.0f, float z = 0.0f) {
    plat::Matrix s, r, m;
    plat::MatrixScaling(&s, scale, scale, scale);
    plat::MatrixRotationZ(&r, deg * kPi / 180.0f);
    plat::MatrixMultiply(&m, &s, &r);
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
  }
  // The roll of a matrix in degrees, 0 .. 360.
  static float RollDeg(const plat::Matrix& m) {
    float d = std::atan2(m.m[0][1], m.m[0][0]) * 180.0f / kPi;
    if (d < 0) d += 360.0f;
    return d;
  }
  // Difference of two angles in degrees, folded into -180 .. 180.
  static float AngleDiff(float a, float b) {
    float d = std::fmod(a - b, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
  }

  // The chip's position after each of n frames.
  std::vector<plat::Vec3> Track(const Chip* chip, int n) {
    std::vector<plat::Vec3> out;
    for (int i = 0; i < n; ++i) {
      Step();
      out.push_back(chip->Pos());
    }
    return out;
  }
};
