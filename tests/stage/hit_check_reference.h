// The hit check's sort and sweep as they were first written: a recursive
// quicksort whose equal keys cost a scan per key, and the open spheres in a
// vector. The differential test holds the current ones to these results;
// the benchmark measures both.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "stage/chip.h"
#include "stage/hit_check.h"

namespace hitref {

inline void RefSortKeys(HitKey* keys, int32_t first, int32_t last) {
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
    RefSortKeys(keys, first, lastLess - 1);
    first = lastLess + 1;
  }
}

inline void RefRecord(HitSphere* s, HitSphere* a) {
  if (s->Count < HitRecord::kMaxCount) s->Record->Hits[s->Count++] = a->Record;
  if (a->Count < HitRecord::kMaxCount) a->Record->Hits[a->Count++] = s->Record;
}

inline void RefSweep(HitKey* keys, int32_t keyCount) {
  if (keyCount > 0) RefSortKeys(keys, 0, keyCount - 1);
  std::vector<HitSphere*> active;
  for (int32_t k = 0; k < keyCount; ++k) {
    HitSphere* s = keys[k].Sphere;
    if (!keys[k].IsStart) {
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
      RefRecord(s, a);
    }
    active.push_back(s);
  }
}

}  // namespace hitref
