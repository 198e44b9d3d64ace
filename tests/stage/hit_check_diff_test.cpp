// The hit check's sort and sweep against the straightforward form they
// replaced (kept here as the reference): the same key order and the same
// hits, in the same order, in every record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "stage/chip.h"
#include "stage/hit_check.h"
#include "tests/stage/hit_check_reference.h"

namespace {

using hitref::RefSortKeys;
using hitref::RefSweep;

// ---- one frame's spheres, set up twice

struct Sphere {
  float x, y, z, r;
  int chip, chara;
};

struct World {
  std::vector<Chip> chips;           // only their addresses are used
  std::vector<DX9_CChara*> slots;    // one slot per chara
  std::vector<HitRecord> records;
  std::vector<HitSphere> spheres;
  std::vector<HitKey> keys;

  World(const std::vector<Sphere>& in, int chipCount, int charaCount)
      : chips(size_t(chipCount)), slots(size_t(charaCount)), records(in.size()), spheres(in.size()) {
    for (size_t i = 0; i < in.size(); ++i) {
      HitSphere& s = spheres[i];
      s.Chip_ = &chips[size_t(in[i].chip)];
      s.Slot = &slots[size_t(in[i].chara)];
      s.X = in[i].x;
      s.Y = in[i].y;
      s.Z = in[i].z;
      s.R = in[i].r;
      s.Bone = int32_t(i);
      s.Record = &records[i];
      s.Count = 0;
      keys.push_back({s.X - s.R, &s, 1});
      keys.push_back({s.X + s.R, &s, 0});
    }
  }
  // Key order as sphere numbers (ends negative), and each record's hits.
  std::vector<int64_t> Order() const {
    std::vector<int64_t> o;
    for (const HitKey& k : keys) {
      const int64_t i = k.Sphere - spheres.data();
      o.push_back(k.IsStart ? i : -1 - i);
    }
    return o;
  }
  std::vector<std::vector<int64_t>> Hits() const {
    std::vector<std::vector<int64_t>> h(spheres.size());
    for (size_t i = 0; i < spheres.size(); ++i)
      for (int32_t j = 0; j < spheres[i].Count; ++j) h[i].push_back(spheres[i].Record->Hits[j] - records.data());
    return h;
  }
};

struct Case {
  std::string name;
  std::vector<Sphere> spheres;
  int chips, charas;
};

// Bones of one chip sit together, so a chip's spheres overlap each other
// (never a hit) as its real bones do. Charas take turns by chip, or by runs
// of `run` chips (a burst of one chara's shots).
Case Make(const std::string& name, int n, int bonesPerChip, int charas, uint32_t seed,
          float (*place)(std::mt19937&, int, int, float*), int run = 1) {
  std::mt19937 rng(seed);
  Case c{name, {}, (n + bonesPerChip - 1) / bonesPerChip, charas};
  for (int i = 0; i < n; ++i) {
    float xyzr[4];
    place(rng, i, n, xyzr);
    const int chip = i / bonesPerChip;
    c.spheres.push_back({xyzr[0], xyzr[1], xyzr[2], xyzr[3], chip, (chip / run) % charas});
  }
  return c;
}

float U(std::mt19937& rng, float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (int n : {1, 2, 7, 64, 500, 2000}) {
    const uint32_t seed = uint32_t(n) * 7919u;
    cases.push_back(Make("spread " + std::to_string(n), n, 3, 16, seed, [](std::mt19937& r, int, int, float* o) {
      o[0] = U(r, -12, 12), o[1] = U(r, -7, 7), o[2] = 0, o[3] = U(r, 0.05f, 0.6f);
      return 0.0f;
    }));
    cases.push_back(Make("clustered " + std::to_string(n), n, 2, 5, seed + 1, [](std::mt19937& r, int i, int, float* o) {
      const float cx = float(i % 6) * 3.0f - 8.0f, cy = float(i % 4) - 2.0f;
      o[0] = cx + U(r, -0.3f, 0.3f), o[1] = cy + U(r, -0.3f, 0.3f), o[2] = U(r, -0.1f, 0.1f), o[3] = 0.2f;
      return 0.0f;
    }));
    cases.push_back(Make("stacked " + std::to_string(n), n, 1, 64, seed + 2, [](std::mt19937&, int, int, float* o) {
      o[0] = 1.5f, o[1] = -2.0f, o[2] = 0, o[3] = 0.1f;
      return 0.0f;
    }));
    // One chara's burst on one point (no pair may hit), and bursts of three
    // charas overlapping along x, opening and closing among each other.
    cases.push_back(Make("one chara stacked " + std::to_string(n), n, 1, 1, seed + 4, [](std::mt19937&, int, int, float* o) {
      o[0] = -3.0f, o[1] = 0.5f, o[2] = 0, o[3] = 0.2f;
      return 0.0f;
    }));
    cases.push_back(Make("bursts " + std::to_string(n), n, 1, 3, seed + 5, [](std::mt19937& r, int i, int, float* o) {
      o[0] = float(i / 40) * 0.15f + U(r, -0.4f, 0.4f), o[1] = U(r, -0.6f, 0.6f), o[2] = 0, o[3] = U(r, 0.05f, 0.3f);
      return 0.0f;
    }, 40));
    // A few x values only: long runs of equal keys among others.
    cases.push_back(Make("columns " + std::to_string(n), n, 1, 3, seed + 3, [](std::mt19937& r, int, int, float* o) {
      o[0] = float(std::uniform_int_distribution<int>(0, 4)(r)) * 0.3f, o[1] = U(r, -1, 1), o[2] = 0;
      o[3] = std::uniform_int_distribution<int>(0, 1)(r) ? 0.2f : 0.35f;
      return 0.0f;
    }));
  }
  // Heights that are not numbers or infinite, among spheres that overlap in
  // x; one sphere far larger than the rest; one of infinite radius, which
  // touches every sphere at a finite distance.
  cases.push_back(Make("odd heights", 400, 1, 5, 77, [](std::mt19937& r, int i, int, float* o) {
    const float inf = std::numeric_limits<float>::infinity();
    o[0] = U(r, -1, 1), o[2] = 0, o[3] = 0.3f;
    o[1] = i % 13 == 0 ? std::numeric_limits<float>::quiet_NaN() : i % 17 == 0 ? inf : i % 19 == 0 ? -inf : U(r, -3, 3);
    return 0.0f;
  }));
  cases.push_back(Make("one large", 500, 1, 6, 79, [](std::mt19937& r, int i, int, float* o) {
    o[0] = U(r, -10, 10), o[1] = U(r, -10, 10), o[2] = U(r, -1, 1), o[3] = i == 250 ? 6.0f : 0.25f;
    return 0.0f;
  }));
  cases.push_back(Make("infinite radius", 300, 1, 3, 80, [](std::mt19937& r, int i, int, float* o) {
    o[0] = U(r, -5, 5), o[1] = U(r, -5, 5), o[2] = 0;
    o[3] = i == 100 ? std::numeric_limits<float>::infinity() : 0.3f;
    return 0.0f;
  }));
  // Degenerate spheres: no radius (start and end keys equal) and NaN centres.
  cases.push_back(Make("odd values", 300, 1, 7, 99, [](std::mt19937& r, int i, int, float* o) {
    o[0] = i % 11 == 0 ? std::numeric_limits<float>::quiet_NaN() : float(i % 9) * 0.25f;
    o[1] = U(r, -0.5f, 0.5f), o[2] = 0, o[3] = i % 5 == 0 ? 0.0f : 0.3f;
    return 0.0f;
  }));
  return cases;
}

TEST(HitCheckDiff, SortLeavesEveryKeyWhereTheQuicksortDid) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    World ref(c.spheres, c.chips, c.charas), now(c.spheres, c.chips, c.charas);
    if (!ref.keys.empty()) {
      RefSortKeys(ref.keys.data(), 0, int32_t(ref.keys.size()) - 1);
      HitCheck_SortKeys(now.keys.data(), 0, int32_t(now.keys.size()) - 1);
    }
    EXPECT_EQ(ref.Order(), now.Order());
  }
}

TEST(HitCheckDiff, SweepRecordsTheSameHitsInTheSameOrder) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    World ref(c.spheres, c.chips, c.charas), now(c.spheres, c.chips, c.charas);
    RefSweep(ref.keys.data(), int32_t(ref.keys.size()));
    HitCheck_Sweep(now.spheres.data(), int32_t(now.spheres.size()), now.keys.data(), int32_t(now.keys.size()));
    const auto a = ref.Hits(), b = now.Hits();
    ASSERT_EQ(a.size(), b.size());
    size_t total = 0, full = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i], b[i]) << "sphere " << i;
      total += a[i].size();
      full += a[i].size() == size_t(HitRecord::kMaxCount);
    }
    // The cases reach what they are for: hits, and full records where crowded.
    if (c.name.rfind("one chara", 0) == 0) {
      EXPECT_EQ(total, 0u);
    } else if (c.spheres.size() >= 64) {
      EXPECT_GT(total, 0u);
    }
    if (c.name.rfind("stacked", 0) == 0 && c.spheres.size() >= 64) {
      EXPECT_GT(full, 0u);
    }
  }
}

}  // namespace
