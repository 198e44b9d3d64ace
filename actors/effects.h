// Effect charas that play one motion and vanish (class indices 18-19).
#pragma once
#include "stage/act_base.h"

// Class 18. Plays motion I000 once where it was created, then dies.
class ActSTG_Effect_00 : public GameAct_Base {
 public:
  ActSTG_Effect_00();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 19. The same, following its parent's position; dies when the parent
// is gone.
class ActSTG_Effect_Chase : public GameAct_Base {
 public:
  ActSTG_Effect_Chase();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};
