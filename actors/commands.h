// The generic command classes (class indices 0-12).
#pragma once
#include "stage/act_base.h"

// The shared do-nothing operation: touches nothing, returns true.
bool ActDoNothing(Chip* chip);

// Class 0.
class ActCom_Non : public GameAct_Base {
 public:
  ActCom_Non();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 1. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActCom_Move : public GameAct_Base {
 public:
  ActCom_Move();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 2. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActCom_Rotate : public GameAct_Base {
 public:
  ActCom_Rotate();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 3. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActCom_Scroll : public GameAct_Base {
 public:
  ActCom_Scroll();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 4. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActCom_Create_00 : public GameAct_Base {
 public:
  ActCom_Create_00();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 5. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActCom_Create_01 : public GameAct_Base {
 public:
  ActCom_Create_01();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 6. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActCom_Create_02 : public GameAct_Base {
 public:
  ActCom_Create_02();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 7. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActCom_MotionTest : public GameAct_Base {
 public:
  ActCom_MotionTest();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 8. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActCom_MotionEffect : public GameAct_Base {
 public:
  ActCom_MotionEffect();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 9. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActCom_SpriteDraw_00 : public GameAct_Base {
 public:
  ActCom_SpriteDraw_00();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 10. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActCom_SoundPlay : public GameAct_Base {
 public:
  ActCom_SoundPlay();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;

  SoundTable* m_SoundTable;
};

// Class 11. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActCom_SoundStop : public GameAct_Base {
 public:
  ActCom_SoundStop();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;

  SoundTable* m_SoundTable;
};

// Class 12. Behaves as ActCom_Non until its own Action and AfterAction are built.
class ActCom_SceneEnd : public GameAct_Base {
 public:
  ActCom_SceneEnd();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};
