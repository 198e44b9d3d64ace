// Bone-sphere hit detection: once a frame, every touching pair of bones of
// different charas among the chips in view is recorded in both chips.
#pragma once
#include <cstdint>
#include <vector>

class Chip;

class DX9_CChara;
struct HitRecord;

struct HitSphere {
  Chip* Chip_ = nullptr;
  float X = 0, Y = 0, Z = 0;
  float R = 0;
  int32_t Bone = 0;
  // Taken at gathering, so the sweep does not reach into the chips.
  HitRecord* Record = nullptr;
  DX9_CChara* const* Slot = nullptr;
  int32_t Count = 0;  // the record's HitCount during the sweep
  // Sweep state: the order the sphere opened in, and whether it is open, and
  // open with room in its record.
  int32_t Seq = 0;
  uint8_t InActive = 0, InOpen = 0;
};

struct HitKey {
  float Value = 0;
  HitSphere* Sphere = nullptr;
  uint8_t IsStart = 0;
};

class HitCheckWork {
 public:
  // The sweep's open spheres (reserved once): removal marks an entry and the
  // list is compacted when a quarter of it is marked, so removal takes
  // constant time on average and keeps the order. Each entry's jump past
  // the neighbours of its own chara goes with it.
  struct Lists {
    std::vector<int32_t> Open, Room, OpenJump, RoomJump;
  };

  static constexpr int kMaxSpheres = 4096;
  static constexpr int kMaxKeys = 2 * kMaxSpheres;

  HitCheckWork();

  int32_t SphereCount = 0;
  HitSphere Spheres[kMaxSpheres];
  int32_t KeyCount = 0;
  HitKey Keys[kMaxKeys];
  Lists Sweep;
};

HitCheckWork* GetHitCheckWork();

// Rebuilds the hit records of the listed chips for this frame.
void HitCheck_Update(HitCheckWork* work, const std::vector<Chip*>& chips);
// Sorts keys[first..last] by Value, ascending (quicksort, middle pivot).
// Equal values end in the order that quicksort leaves them, but a step whose
// pivot has nothing below it costs no scan, so runs of equal values sort in
// linear time instead of quadratic.
void HitCheck_SortKeys(HitKey* keys, int32_t first, int32_t last);
// Sorts the keys of the spheres and sweeps them, leaving each sphere's hits
// in its record and the count in its Count (the caller stores it).
void HitCheck_Sweep(HitSphere* spheres, int32_t sphereCount, HitKey* keys, int32_t keyCount,
                    HitCheckWork* work = nullptr);
// Distance strictly below r1 + r2.
bool IsSphereHit(const float c1[3], const float c2[3], float r1, float r2);

// Hit records are only read when they belong to the current generation; the
// generation moves on whenever chips are deleted or records rebuilt, so a
// record never leads to a deleted chip.
uint32_t CurrentHitGeneration();
void InvalidateHitRecords();
