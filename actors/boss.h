// The stage boss (class index 41).
#pragma once
#include <cstdint>

#include "stage/act_base.h"

struct CharaGameDef;

// The boss's per-chip work, kept in Chip::Work.
struct BossWork {
  int32_t HitBone;
  float Speed;
  float DirX, DirY;
  float Accel;
  int32_t Count;
  int32_t Phase;
  int32_t PrevPhase;
  int32_t CycleCount;
  int32_t LoopCount;
  uint8_t MovingRight;
  uint8_t MovingUp;
  uint8_t StopDone;
  uint8_t LevelDone;
  float TargetX, TargetY;
  float MoveLength;
  float PickCameraX, PickCameraY;
  float Tilt;
  // Share of the current move still to go, as the last frame saw it.
  float LastShare;
};

// Class 41: entry, two forms of attack cycles (funnels, moves, beams or the
// sabre dash), the form change, escape and destruction.
class ActSTG_Boss_01A : public ActSTG_Base {
 public:
  ActSTG_Boss_01A();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
  // True when the hit points fell to 0 or below this frame.
  bool CheckDamage(Chip* chip, const float colour[4]);

 private:
  void SetUp(Chip* chip);
  // States 12 and 34: pick the next move of the loop, or leave for `done`.
  void Pick(Chip* chip, const CharaGameDef* def, int32_t moves, int32_t moveState,
            int32_t done);
  // States 13 and 35: one frame of the move at top speed v.
  void MoveStep(Chip* chip, const CharaGameDef* def, float v, float s, int32_t pickState);
  // States 7 and 29: one pair of funnels of chara c while fewer than `wanted`.
  bool ReleasePair(Chip* chip, const CharaGameDef* def, int32_t c, int32_t wanted);
  void Play(const CharaGameDef* def, size_t key);
};
