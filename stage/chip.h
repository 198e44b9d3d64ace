// One actor instance (a chip) and the hit state of its bones.
#pragma once
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "platform/math.h"

class Chip;
class DX9_CChara;
class DX9_CCharaMgr;
class DX9_CMotion;

// The hit state of one bone of a chip for the current frame.
struct HitRecord {
  static constexpr int kSlots = 32;
  // The last slot takes every hit past the 31st and is never read.
  static constexpr int kMaxCount = 31;

  Chip* Owner = nullptr;
  DX9_CChara* Chara = nullptr;  // the owner's chara when the records were built
  int32_t Bone = 0;
  int32_t HitCount = 0;
  HitRecord* Hits[kSlots] = {};
};

// A plain record: placed chips are owned by their layer, play chips by the
// play record's ActChipList. Other chips' pointers to it are borrowed.
class Chip {
 public:
  static constexpr int kBoneCapacity = 512;
  static constexpr int kWorkBytes = 1928;
  // Placed chips carry this serial; play chips are numbered from 1 and
  // never reach it, so a placed chip is never taken for a play chip.
  static constexpr uint32_t kPlacedSerial = 0xFFFFFFFFu;

  // Null for chara index -1 or any index outside the chara manager's slots.
  static Chip* Create(DX9_CCharaMgr* mgr, int32_t charaIndex, const plat::Matrix& start);
  static bool Reset(Chip* chip);
  // False for a null chip or an empty chara slot (the records stay empty).
  static bool ResetHitRecords(Chip* chip);

  // The chara the slot holds now (null for an empty slot).
  DX9_CChara* GetChara() const { return CharaSlot ? *CharaSlot : nullptr; }
  float X() const { return World.m[3][0]; }
  float Y() const { return World.m[3][1]; }
  float Z() const { return World.m[3][2]; }
  plat::Vec3 Pos() const { return {World.m[3][0], World.m[3][1], World.m[3][2]}; }

  // The per-class work area seen as the class's own record.
  template <class T>
  T& WorkAs() {
    static_assert(sizeof(T) <= kWorkBytes && alignof(T) <= 16);
    static_assert(std::is_trivially_copyable_v<T>);
    return *std::launder(reinterpret_cast<T*>(Work));
  }

  int32_t CharaIndex = -1;
  plat::Matrix StartMatrix;
  uint32_t Serial = kPlacedSerial;
  uint8_t Alive = 0;
  uint8_t Seen = 0;
  uint8_t SceneEndRequest = 0;
  DX9_CChara* const* CharaSlot = nullptr;
  plat::Matrix World;
  Chip* Parent = nullptr;   // borrowed
  uint32_t ParentSerial = 0; // Serial of Parent when it was set
  int32_t Counter = 0;
  float Timer = 0;
  int32_t State = 0;
  int32_t SubState = 0;
  float Colour[4] = {1, 1, 1, 1};
  float Radius = 0;
  std::vector<HitRecord> HitRecords;
  // Hit-check generation in which the records were last cleared or filled;
  // records from another generation may point at deleted chips.
  uint32_t HitGeneration = 0;
  int32_t HitPoints = 0;
  DX9_CMotion* Motion = nullptr;
  int32_t MotionRequest = -1;
  int32_t MotionCurrent = -1;
  int32_t MotionLoops = 0;
  int32_t MotionStep = 0;
  float MotionFrame = 0;
  // Set when a step had to hold the frame at 0 while a new motion waited:
  // the next real step starts it from -1 as a fresh request would.
  uint8_t MotionRestart = 0;
  uint32_t LastAttacker = 0;
  int32_t BossForm = 0;
  int32_t BossGaugeA = 0;
  int32_t BossGaugeB = 0;
  // The large areas last, so the fields every frame reads share a few
  // cache lines.
  alignas(16) unsigned char Work[kWorkBytes] = {};
  // The bone matrices, as many as the chara's skeleton had at the latest
  // reset (at most kBoneCapacity); draws write no more than BoneCapacity.
  std::unique_ptr<plat::Matrix[]> BoneMatrices;
  int32_t BoneCapacity = 0;
  // The storage a reset outgrew: a draw request queued before that reset
  // may still point at it, so it lives until the next growth or the chip's end.
  std::unique_ptr<plat::Matrix[]> RetiredBones;
};

// Row lengths of the first three rows (each over its first three elements).
plat::Vec3 GetMatrixScale(const plat::Matrix& m);
// Radius := the chara's bound radius x the largest row length of World.
bool SetChipRadius(Chip* chip);
// Deletes a chip with its hit records (null does nothing).
void DeleteChip(Chip* chip);
