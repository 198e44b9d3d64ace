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
                                          chip->BoneCapacity);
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
inline void Record(HitSphere* s, HitSphere* a) {
  if (s->Count < HitRecord::kMaxCount) s->Record->Hits[s->Count++] = a->Record;
  if (a->Count < HitRecord::kMaxCount) a->Record->Hits[a->Count++] = s->Record;
}

// The smallest value of keys[first..last] that is a number, and how many
// keys hold it; false when every value is NaN.
bool LowestOf(const HitKey* keys, int32_t first, int32_t last, float* low, int32_t* count) {
  bool any = false;
  for (int32_t i = first; i <= last; ++i) {
    const float v = keys[i].Value;
    if (v != v) continue;
    if (!any || v < *low) {
      *low = v;
      *count = 1;
      any = true;
    } else if (v == *low) {
      ++*count;
    }
  }
  return any;
}

// The quicksort. A pivot with nothing strictly below it (the lowest value,
// or NaN) partitions nothing: the step is the pivot's swap to the front
// alone. After the first such step of a range the lowest value of the rest
// and how many keys hold it are noted, so the steps that follow need no
// scan while that value lasts: runs of equal keys cost linear time instead
// of quadratic, and ranges of distinct keys pay nothing for it.
void SortRange(HitKey* keys, int32_t first, int32_t last) {
  enum { kUnknown, kAllNaN, kLow } info = kUnknown;
  float low = 0;
  int32_t lowCount = 0;
  while (first < last) {
    std::swap(keys[first], keys[first + (last - first) / 2]);
    const float pivot = keys[first].Value;
    if (info == kAllNaN || (info == kLow && (pivot != pivot || pivot == low))) {
      if (info == kLow && pivot == pivot && --lowCount == 0) info = kUnknown;
      ++first;
      continue;
    }
    const int32_t start = first;
    int32_t lastLess = first;
    for (int32_t i = first + 1; i <= last; ++i) {
      if (keys[i].Value < pivot) {
        ++lastLess;
        std::swap(keys[lastLess], keys[i]);
      }
    }
    std::swap(keys[first], keys[lastLess]);
    SortRange(keys, first, lastLess - 1);
    first = lastLess + 1;
    info = kUnknown;
    if (lastLess == start && first < last)  // nothing was below the pivot
      info = LowestOf(keys, first, last, &low, &lowCount) ? kLow : kAllNaN;
  }
}

// A list of sphere indices in the order the spheres opened. Removal marks
// the sphere (its flag in the sphere) and the list drops marked entries
// once they are a quarter of it, keeping the order: constant time per
// removal on average, and walks over few marked entries. Each entry also
// holds a jump to a later entry with every entry between of its own chara,
// so a walk passes a run of the walker's chara (never a hit) in a step or
// two: a walk past a run points every jump it took at the run's end.
struct OrderedList {
  std::vector<int32_t>* items;
  std::vector<int32_t>* jump;
  uint8_t HitSphere::*flag;
  size_t dead = 0;

  void Clear() {
    items->clear();
    jump->clear();
    dead = 0;
  }
  void Push(HitSphere* s, int32_t i) {
    s[i].*flag = 1;
    jump->push_back(static_cast<int32_t>(items->size()) + 1);
    items->push_back(i);
  }
  void Remove(HitSphere* s, int32_t i) {
    if (!(s[i].*flag)) return;
    s[i].*flag = 0;
    if (++dead > 8 && dead * 4 > items->size()) {
      size_t out = 0;
      for (int32_t k : *items)
        if (s[k].*flag) (*items)[out++] = k;
      items->resize(out);
      jump->resize(out);
      for (size_t j = 0; j < out; ++j) (*jump)[j] = static_cast<int32_t>(j) + 1;
      dead = 0;
    }
  }
  // The first entry after j, below end, that is not of entry j's chara.
  size_t PastRun(const HitSphere* s, size_t j, size_t end) {
    std::vector<int32_t>& to = *jump;
    DX9_CChara* const* slot = s[(*items)[j]].Slot;
    size_t k = size_t(to[j]);
    if (k >= end || s[(*items)[k]].Slot != slot) return k;  // a run of one, mostly
    while (k < end && s[(*items)[k]].Slot == slot) k = size_t(to[k]);
    for (size_t m = j; m < k;) {
      const size_t next = size_t(to[m]);
      to[m] = static_cast<int32_t>(k);
      m = next;
    }
    return k;
  }
};

// The pair test of the sweep (IsSphereHit's arithmetic, inlined): true
// when it recorded a hit.
[[gnu::always_inline]] inline bool TestPair(HitSphere* s, HitSphere* a) {
  if (a->Chip_ == s->Chip_ || a->Slot == s->Slot) return false;
  const float dx = s->X - a->X, dy = s->Y - a->Y, dz = s->Z - a->Z;
  if (!(std::sqrt(dx * dx + dy * dy + dz * dz) < s->R + a->R)) return false;
  Record(s, a);
  return true;
}
}  // namespace

HitCheckWork::HitCheckWork() {
  for (auto* v : {&Sweep.Open, &Sweep.Room, &Sweep.OpenJump, &Sweep.RoomJump}) v->reserve(kMaxSpheres);
}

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

void HitCheck_SortKeys(HitKey* keys, int32_t first, int32_t last) { SortRange(keys, first, last); }

void HitCheck_Sweep(HitSphere* spheres, int32_t sphereCount, HitKey* keys, int32_t keyCount,
                    HitCheckWork* work) {
  if (keyCount > 0) HitCheck_SortKeys(keys, 0, keyCount - 1);
  for (int32_t i = 0; i < sphereCount; ++i) spheres[i].InActive = spheres[i].InOpen = 0;
  HitCheckWork::Lists own;
  HitCheckWork::Lists& lists = work ? work->Sweep : own;
  const std::vector<int32_t>& openItems = lists.Open;
  const std::vector<int32_t>& roomItems = lists.Room;
  // Every open sphere, and the open ones whose record still has room.
  OrderedList open{&lists.Open, &lists.OpenJump, &HitSphere::InActive};
  OrderedList room{&lists.Room, &lists.RoomJump, &HitSphere::InOpen};
  open.Clear();
  room.Clear();
  int32_t seq = 0;
  for (int32_t k = 0; k < keyCount; ++k) {
    HitSphere* s = keys[k].Sphere;
    const int32_t si = static_cast<int32_t>(s - spheres);
    if (!keys[k].IsStart) {
      open.Remove(spheres, si);
      room.Remove(spheres, si);
      continue;
    }
    // Every open sphere in turn, as long as s has room.
    int32_t lastSeq = -1;
    const size_t n = openItems.size();
    for (size_t j = 0; j < n && s->Count < HitRecord::kMaxCount;) {
      const int32_t a = openItems[j];
      HitSphere* as = &spheres[a];
      if (as->Slot == s->Slot) {  // s's own chara: never a hit
        j = open.PastRun(spheres, j, n);
        continue;
      }
      ++j;
      if (!as->InActive) continue;
      lastSeq = as->Seq;
      if (TestPair(s, as) && as->Count >= HitRecord::kMaxCount) room.Remove(spheres, a);
    }
    // Once s is full, a pair hits only the other sphere's record: only the
    // spheres with room are left to test, from the next in order on.
    if (s->Count >= HitRecord::kMaxCount) {
      auto from = std::upper_bound(roomItems.begin(), roomItems.end(), lastSeq,
                                   [&](int32_t q, int32_t i) { return q < spheres[i].Seq; });
      for (size_t j = size_t(from - roomItems.begin()); j < roomItems.size();) {
        const int32_t b = roomItems[j];
        HitSphere* bs = &spheres[b];
        if (bs->Slot == s->Slot) {
          j = room.PastRun(spheres, j, roomItems.size());
          continue;
        }
        ++j;
        if (!bs->InOpen) continue;
        if (TestPair(s, bs) && bs->Count >= HitRecord::kMaxCount) {
          // Marked only: the list must not move under this loop.
          bs->InOpen = 0;
          ++room.dead;
        }
      }
    }
    s->Seq = seq++;
    open.Push(spheres, si);
    if (s->Count < HitRecord::kMaxCount) room.Push(spheres, si);
  }
}

void HitCheck_Update(HitCheckWork* work, const std::vector<Chip*>& chips) {
  work->SphereCount = 0;
  work->KeyCount = 0;
  for (Chip* chip : chips) Gather(work, chip);
  HitCheck_Sweep(work->Spheres, work->SphereCount, work->Keys, work->KeyCount, work);
  for (int32_t i = 0; i < work->SphereCount; ++i) {
    work->Spheres[i].Record->HitCount = work->Spheres[i].Count;
  }
}
