// The player's and the boss's funnels (class indices 16-17).
#pragma once
#include "stage/act_base.h"

// Class 16. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Funnel_00 : public ActSTG_Base {
 public:
  ActSTG_Funnel_00();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 17. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Funnel_01 : public ActSTG_Base {
 public:
  ActSTG_Funnel_01();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};
