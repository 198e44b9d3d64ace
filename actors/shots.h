// The shot family: straight, aimed, fan, parabola, homing and winder shots (class indices 31-40).
#pragma once
#include "stage/act_base.h"

// Class 31. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Shot_00 : public ActSTG_Base {
 public:
  ActSTG_Shot_00();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 32. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Shot_01 : public ActSTG_Base {
 public:
  ActSTG_Shot_01();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 33. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Shot_02 : public ActSTG_Base {
 public:
  ActSTG_Shot_02();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 34. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Shot_03 : public ActSTG_Base {
 public:
  ActSTG_Shot_03();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 35. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Shot_04 : public ActSTG_Base {
 public:
  ActSTG_Shot_04();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 36. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Shot_05 : public ActSTG_Base {
 public:
  ActSTG_Shot_05();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 37. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Shot_06 : public ActSTG_Base {
 public:
  ActSTG_Shot_06();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 38. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Shot_07 : public ActSTG_Base {
 public:
  ActSTG_Shot_07();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 39. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Shot_08 : public ActSTG_Base {
 public:
  ActSTG_Shot_08();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 40. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Shot_09 : public ActSTG_Base {
 public:
  ActSTG_Shot_09();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};
