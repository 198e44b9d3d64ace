// The game-flow settings actor (class index 45).
#pragma once
#include "stage/act_base.h"

// Class 45. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Sequence : public GameAct_Base {
 public:
  ActSTG_Sequence();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};
