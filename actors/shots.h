// The shot family: straight, aimed, fan, parabola, homing and winder shots (class indices 31-40).
#pragma once
#include "stage/act_base.h"
#include "stage/act_services.h"

// The shared after-actions of the family: motion step then off-field cull
// (every flying shot), and the cull alone (the fan emitters).
bool ShotStepAndCull(ActSTG_Base* act, Chip* chip);
bool ShotCull(ActSTG_Base* act, Chip* chip);

// Work-area records of the shot classes.
struct StraightShotWork {  // ActSTG_Shot_00, ActSTG_Shot_01
  float Speed;             // per frame at speed factor 1
};
struct ParabolaShotWork {  // ActSTG_Shot_05
  float VelocityY;
};
struct HomingShotWork {  // ActSTG_Shot_06, ActSTG_Shot_07
  float VelocityX;       // world units per frame
  float VelocityY;
  float Accel;  // speed multiplier once the homing is over
  ChipRef Target;
};
struct WinderShotWork {  // ActSTG_Shot_09
  float VelocityX;
  ChipRef Reference;
};

// Class 31. Flies straight at angle F001 (above 360: as created), F000 per frame scaled by difficulty.
class ActSTG_Shot_00 : public ActSTG_Base {
 public:
  ActSTG_Shot_00();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 32. Aims once at the nearest chip of attribute I000 on screen, then flies straight.
class ActSTG_Shot_01 : public ActSTG_Base {
 public:
  ActSTG_Shot_01();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 33. Fires a fan of I002 shots of chara I001, F000 degrees wide, centred on the nearest target; dies.
class ActSTG_Shot_02 : public ActSTG_Base {
 public:
  ActSTG_Shot_02();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 34. Flies straight at F001 degrees, shifted sideways by a random offset within F002.
class ActSTG_Shot_03 : public ActSTG_Base {
 public:
  ActSTG_Shot_03();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 35. Flies straight at a random whole degree within F002 around F001.
class ActSTG_Shot_04 : public ActSTG_Base {
 public:
  ActSTG_Shot_04();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 36. Falls along a parabola: F000 across, thrown up by F001, gravity F002 per frame.
class ActSTG_Shot_05 : public ActSTG_Base {
 public:
  ActSTG_Shot_05();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 37. Homes on the nearest chip of attribute I000 for F002 frames, then speeds up straight on.
class ActSTG_Shot_06 : public ActSTG_Base {
 public:
  ActSTG_Shot_06();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 38. Flies straight at F004 for I000 frames, picks a target of attribute I001 once, homes, then speeds up.
class ActSTG_Shot_07 : public ActSTG_Base {
 public:
  ActSTG_Shot_07();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 39. Fires a fan of I002 shots of chara I001, F000 degrees wide, at F001 (above 360: around its own direction); dies.
class ActSTG_Shot_08 : public ActSTG_Base {
 public:
  ActSTG_Shot_08();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 40. Runs horizontally the way the reference chip of attribute I000 faces, at its height.
class ActSTG_Shot_09 : public ActSTG_Base {
 public:
  ActSTG_Shot_09();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};
