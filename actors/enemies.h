// The small enemies (class indices 20-30).
#pragma once
#include <cstdint>

#include "stage/act_base.h"
#include "stage/act_services.h"

// The after-action of the enemies 20-28 (and of the boss's funnel): motion
// step, damage from player shots with explosion and score, removal off the
// field. Reads I015 (explosion chara), I012 and I013 (damage and explosion
// sounds) of the chip's chara.
bool ActEnemyAfterAction(ActSTG_Base* act, Chip* chip);

// Work-area records of the enemy classes. Move amounts are per frame at a
// speed factor of 1.
struct Zako00Work {
  float MoveX, MoveY;
};
struct Zako01Work {
  float MoveX, MoveY;
  uint8_t ShotDone;
  float LifeTimer;  // frames lived in state 1
};
struct ZakoWaveWork {  // classes 22 and 23
  float BaseY;         // centre line of the wave
  float WavePhase;
  float MoveX, MoveY;  // the straight run of class 23
  float SpeedScale;
};
struct ZakoLegWork {  // classes 24 and 25
  int32_t LegNo;
  float MoveX, MoveY;
  float SpeedScale;
  float ShotTimer;
  uint8_t ShotDone;
};
struct Zako06Work {
  float TargetX, TargetY;
  float DirX, DirY;  // from the point toward the chip
  float PickCameraX, PickCameraY;
  float SpeedScale;
  float HalfDistance;
  int32_t MoveCount;
};
struct Zako07Work {
  float ArcAngle;  // radians
  uint8_t ShotDone;
};
struct Zako08Work {
  ChipRef Target;
  float TargetX, TargetY;  // where the target was last seen
  float VelocityX, VelocityY;
  float FollowTimer;
};
struct ZakoThreeLegWork {  // classes 29 and 30
  int32_t LegNo;
  float DirX, DirY;
  float Speed;
  float SpeedStep;
  float RampRatio;
  int32_t RampUpEnd;
  int32_t RampDownStart;
  // class 29
  uint8_t IntroDone;
  int32_t ShotCounter;
  int32_t ShotPhase;
  // class 30
  int32_t ScriptStep;
  int32_t ShotCount;
  float WaitTimer;
};

// Class 20. Flies straight at F001 degrees, F000 per frame; fires I001
// every I002 frames.
class ActSTG_Zako_00 : public ActSTG_Base {
 public:
  ActSTG_Zako_00();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 21. Flies straight, fires once after I002 frames, vanishes into
// chara I014 after I000 frames.
class ActSTG_Zako_01 : public ActSTG_Base {
 public:
  ActSTG_Zako_01();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 22. Weaves along -X in a sine wave around its first y.
class ActSTG_Zako_02 : public ActSTG_Base {
 public:
  ActSTG_Zako_02();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 23. Weaves, stops, fires once, waits, then runs straight speeding up.
class ActSTG_Zako_03 : public ActSTG_Base {
 public:
  ActSTG_Zako_03();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 24. Three straight legs with speed ramps, one shot, then explodes.
class ActSTG_Zako_04 : public ActSTG_Base {
 public:
  ActSTG_Zako_04();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 25. A leg, a pause, a leg, one shot, then disappears.
class ActSTG_Zako_05 : public ActSTG_Base {
 public:
  ActSTG_Zako_05();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 26. Hops between random points of a screen range, then leaves.
class ActSTG_Zako_06 : public ActSTG_Base {
 public:
  ActSTG_Zako_06();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 27. A half ellipse, then straight on; one shot.
class ActSTG_Zako_07 : public ActSTG_Base {
 public:
  ActSTG_Zako_07();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 28. Pursues the nearest on-screen chip of attribute I002, firing;
// keeps its course after I003 frames.
class ActSTG_Zako_08 : public ActSTG_Base {
 public:
  ActSTG_Zako_08();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 29. Three legs counted in frames; motions per leg, repeated shots
// in the second leg; explodes at the end.
class ActSTG_Zako_09 : public ActSTG_Base {
 public:
  ActSTG_Zako_09();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 30. The legs of class 29 with a motion and firing programme of its
// own.
class ActSTG_Zako_10 : public ActSTG_Base {
 public:
  ActSTG_Zako_10();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};
