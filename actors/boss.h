// The stage boss (class index 41).
#pragma once
#include <cstdint>

#include "stage/act_base.h"

// The boss's per-chip work, kept in Chip::Work.
struct BossWork {
  int32_t HitBone;
  float Speed;
  float DirX, DirY;
  float Accel;
  int32_t Count;
  int32_t Phase;
  int32_t PrevPhase;
  int32_t CycleCount;
  int32_t LoopCount;
  uint8_t MovingRight;
  uint8_t MovingUp;
  uint8_t StopDone;
  uint8_t LevelDone;
  float TargetX, TargetY;
  float MoveLength;
  float PickCameraX, PickCameraY;
  float Tilt;
};

// Class 41. Entry, wait, damage, form change, escape and destruction; the
// attack states (5 to 19, 27 to 42) only hold their state so far.
class ActSTG_Boss_01A : public ActSTG_Base {
 public:
  ActSTG_Boss_01A();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
  // True when the hit points fell to 0 or below this frame.
  bool CheckDamage(Chip* chip, const float colour[4]);

 private:
  void SetUp(Chip* chip);
};
