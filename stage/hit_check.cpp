#include "stage/hit_check.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "platform/math.h"
#include "stage/runtime_deps.h"
#include "stage/chip.h"

namespace {
// A plain global, so chips deleted during exit can still move it on.
uint32_t g_HitGeneration = 1;

// Records of a chip whose chara has changed since its last reset do not
// describe its skeleton: such a chip stays out of the hits.
bool RecordsMatch(const Chip* chip, const DX9_CChara* chara) {
  const size_t bones = static_cast<size_t>(CharaBoneCount(chara));
  if (chip->HitRecords.size() != bones) return false;
  return bones == 0 || chip->HitRecords[0].Chara == chara;
}

void Gather(HitCheckWork* work, Chip* chip) {
  if (!chip || !chip->Alive) return;
  DX9_CChara* chara = chip->GetChara();
  if (!chara || !CharaGameFlag(chara, 3)) return;
  for (HitRecord& rec : chip->HitRecords) rec.HitCount = 0;
  chip->HitGeneration = g_HitGeneration;
  if (!RecordsMatch(chip, chara)) return;
  const int32_t bones = std::min<int32_t>(static_cast<int32_t>(chip->HitRecords.size()),
                                          Chip::kBoneCapacity);
  for (int32_t b = 0; b < bones; ++b) {
    if (work->SphereCount >= HitCheckWork::kMaxSpheres) continue;
    const float radius = CharaHitRadius(chara, b);
    if (!(radius > 0.0f)) continue;
    plat::Matrix m;
    plat::MatrixMultiply(&m, &chip->BoneMatrices[b], &chip->World);
    HitSphere& s = work->Spheres[work->SphereCount++];
    s.Chip_ = chip;
    s.X = m.m[3][0];
    s.Y = m.m[3][1];
    s.Z = m.m[3][2];
    s.R = radius * std::sqrt(m.m[0][0] * m.m[0][0] + m.m[0][1] * m.m[0][1] + m.m[0][2] * m.m[0][2]);
    s.Bone = b;
    s.Record = &chip->HitRecords[b];
    s.Slot = chip->CharaSlot;
    s.Count = 0;
    work->Keys[work->KeyCount++] = {s.X - s.R, &s, 1};
    work->Keys[work->KeyCount++] = {s.X + s.R, &s, 0};
  }
}

// Each sphere is the only one of its record, so the count lives in the
// sphere while the sweep runs. A full record's spare last slot, which
// nothing reads, is not written: the sweep then stays off the records.
void Record(HitSphere* s, HitSphere* a) {
  if (s->Count < HitRecord::kMaxCount) s->Record->Hits[s->Count++] = a->Record;
  if (a->Count < HitRecord::kMaxCount) a->Record->Hits[a->Count++] = s->Record;
}
}  // namespace

HitCheckWork::HitCheckWork() { Active.reserve(kMaxSpheres); }

HitCheckWork* GetHitCheckWork() {
  static HitCheckWork instance;
  return &instance;
}

uint32_t CurrentHitGeneration() { return g_HitGeneration; }

void InvalidateHitRecords() {
  ++g_HitGeneration;
  if (g_HitGeneration == 0) g_HitGeneration = 1;  // 0 marks never-filled records
}

bool IsSphereHit(const float c1[3], const float c2[3], float r1, float r2) {
  const float dx = c1[0] - c2[0], dy = c1[1] - c2[1], dz = c1[2] - c2[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz) < r1 + r2;
}

void HitCheck_SortKeys(HitKey* keys, int32_t first, int32_t last) {
  // The second recursion runs as a loop: same order of swaps, bounded depth
  // for runs of equal values.
  while (first < last) {
    std::swap(keys[first], keys[first + (last - first) / 2]);
    const float pivot = keys[first].Value;
    int32_t lastLess = first;
    for (int32_t i = first + 1; i <= last; ++i) {
      if (keys[i].Value < pivot) {
        ++lastLess;
        std::swap(keys[lastLess], keys[i]);
      }
    }
    std::swap(keys[first], keys[lastLess]);
    HitCheck_SortKeys(keys, first, lastLess - 1);
    first = lastLess + 1;
  }
}

void HitCheck_Update(HitCheckWork* work, const std::vector<Chip*>& chips) {
  work->SphereCount = 0;
  work->KeyCount = 0;
  for (Chip* chip : chips) Gather(work, chip);
  if (work->KeyCount > 0) HitCheck_SortKeys(work->Keys, 0, work->KeyCount - 1);

  std::vector<HitSphere*>& active = work->Active;
  active.clear();
  for (int32_t k = 0; k < work->KeyCount; ++k) {
    HitSphere* s = work->Keys[k].Sphere;
    if (!work->Keys[k].IsStart) {
      for (size_t i = 0; i < active.size(); ++i) {
        if (active[i] == s) {
          active.erase(active.begin() + static_cast<std::ptrdiff_t>(i));
          break;
        }
      }
      continue;
    }
    const float sc[3] = {s->X, s->Y, s->Z};
    for (HitSphere* a : active) {
      if (a->Chip_ == s->Chip_ || a->Slot == s->Slot) continue;
      const float ac[3] = {a->X, a->Y, a->Z};
      if (!IsSphereHit(sc, ac, s->R, a->R)) continue;
      Record(s, a);
    }
    active.push_back(s);
  }
  for (int32_t i = 0; i < work->SphereCount; ++i) {
    work->Spheres[i].Record->HitCount = work->Spheres[i].Count;
  }
}
