// The small enemies (class indices 20-30).
#pragma once
#include "stage/act_base.h"

// Class 20. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Zako_00 : public ActSTG_Base {
 public:
  ActSTG_Zako_00();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 21. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Zako_01 : public ActSTG_Base {
 public:
  ActSTG_Zako_01();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 22. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Zako_02 : public ActSTG_Base {
 public:
  ActSTG_Zako_02();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 23. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Zako_03 : public ActSTG_Base {
 public:
  ActSTG_Zako_03();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 24. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Zako_04 : public ActSTG_Base {
 public:
  ActSTG_Zako_04();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 25. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Zako_05 : public ActSTG_Base {
 public:
  ActSTG_Zako_05();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 26. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Zako_06 : public ActSTG_Base {
 public:
  ActSTG_Zako_06();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 27. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Zako_07 : public ActSTG_Base {
 public:
  ActSTG_Zako_07();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 28. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Zako_08 : public ActSTG_Base {
 public:
  ActSTG_Zako_08();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 29. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Zako_09 : public ActSTG_Base {
 public:
  ActSTG_Zako_09();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 30. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActSTG_Zako_10 : public ActSTG_Base {
 public:
  ActSTG_Zako_10();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};
