// The player ship classes and the invincibility command (class indices 13-15).
#pragma once
#include <array>

#include "stage/act_base.h"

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
