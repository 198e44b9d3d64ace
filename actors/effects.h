// Effect charas that play one motion and vanish (class indices 18-19).
#pragma once
#include "stage/act_base.h"

// Class 18. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Effect_00 : public GameAct_Base {
 public:
  ActSTG_Effect_00();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 19. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Effect_Chase : public GameAct_Base {
 public:
  ActSTG_Effect_Chase();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};
