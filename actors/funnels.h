// The player's and the boss's funnels (class indices 16-17).
#pragma once
#include <cstdint>

#include "stage/act_base.h"
#include "stage/act_services.h"

// Per-chip fields of both funnel classes (the ring fields are the player's
// funnel's only).
struct FunnelWork {
  int32_t FunnelIndex;  // place on the ring, set by the ship that made it
  uint8_t Launched;     // aimed at least once since it joined the ring
  uint8_t FacingCopy;   // the owner's facing as last applied to the model
  int32_t ShotWait;
  float StartX, StartY;
  float AimX, AimY;
  float Progress;  // 0 at the start of a flight, past 0.99 on arrival
  float Duration;  // distance x F004
  float PathX, PathY;
  float RingRadius;
  ChipRef Target;  // borrowed; read only while it is in the draw list
};

// Class 16. The player's funnel: rides a ring round the ship while the
// weapon is the funnels, flies out to the nearest target on the X key,
// fires, and returns; takes no damage.
class ActSTG_Funnel_00 : public ActSTG_Base {
 public:
  ActSTG_Funnel_00();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 17. The boss's funnel: aims, flies, fires and waits in a loop; an
// enemy with hit points.
class ActSTG_Funnel_01 : public ActSTG_Base {
 public:
  ActSTG_Funnel_01();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};
