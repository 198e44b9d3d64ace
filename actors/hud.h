// The HUD sprite actors (class indices 42-44).
#pragma once
#include "stage/act_base.h"

// Class 42. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_SpriteDraw_00 : public GameAct_Base {
 public:
  ActSTG_SpriteDraw_00();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 43. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_SpriteDraw_Boss_01 : public GameAct_Base {
 public:
  ActSTG_SpriteDraw_Boss_01();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 44. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_SpriteDraw_Warning_01 : public GameAct_Base {
 public:
  ActSTG_SpriteDraw_Warning_01();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};
