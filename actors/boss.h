// The stage boss (class index 41).
#pragma once
#include "stage/act_base.h"

// Class 41. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Boss_01A : public ActSTG_Base {
 public:
  ActSTG_Boss_01A();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};
