// The player ship classes and the invincibility command (class indices 13-15).
#pragma once
#include <array>

#include "stage/act_base.h"

// Class index of ActSTG_Player_00, whose chips keep PlayerWork.
constexpr int32_t kPlayer00ClassIndex = 13;

// The player ship's per-chip fields in the chip's work area. Other classes
// read Facing (the winder shot, the funnels) and the funnel fields.
struct PlayerWork {
  uint8_t CanAct;
  uint8_t Hidden;
  uint8_t Facing;  // 1 = facing right (+X), 0 = facing left (-X)
  uint8_t ShotFired;
  uint8_t FunnelFire;
  uint8_t FunnelSoundDue;
  int32_t FunnelCount;
  int32_t MotionSide;
  int32_t InputH;
  int32_t PrevInputH;
  int32_t LastInputH;
  uint32_t Direction;
  int32_t NoDeathFrames;
  float Speed;
  float SqrtTwo;
  float IdleAngle;
  float Tilt;
  float StartScale[3];
};

// Class 13. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Player_00 : public ActSTG_Base {
 public:
  ActSTG_Player_00();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;

  // Repeat timers of the fire keys by virtual key code, shared by every chip.
  std::array<float, 4096> FireKeyTimers{};
};

// Class 14. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Player_01 : public GameAct_Base {
 public:
  ActSTG_Player_01();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 15. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Player_NoDeath : public GameAct_Base {
 public:
  ActSTG_Player_NoDeath();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};
