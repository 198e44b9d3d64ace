// Free runtime services of the actor classes: motion sequences, hits read
// from a chip's records, distances and steering; and a remembered chip.
#pragma once
#include <cstdint>

#include "platform/math.h"

class Chip;
class GameAct_Base;

// True once motion m has been played once (StepMotion runs every frame).
bool PlayMotionOnce(Chip* chip, int32_t m);
// Plays a once, then b endlessly; true once b has been started.
bool PlayMotionThenLoop(Chip* chip, int32_t a, int32_t b);
float GetDistance3D(const plat::Vec3& a, const plat::Vec3& b);
// The first chip of chara attribute attr recorded in the chip's hit records.
Chip* FindHitChipByAttr(const Chip* chip, int32_t attr);
// The first player shot (attribute 2) on bone b; any bone for b outside them.
Chip* FindHitChipOnBone(const Chip* chip, int32_t bone);
// Turns (vx, vy) toward (x1, y1) by at most maxTurnDeg, at speed s.
void SteerToward(float* vx, float* vy, float x0, float y0, float x1, float y1, float s,
                 float maxTurnDeg);

// A chip an actor keeps across frames (a target, a reference): the pointer
// with the serial it had, so a new chip at a freed address is not taken
// for the old one.
struct ChipRef {
  Chip* chip = nullptr;
  uint32_t serial = 0;

  void Set(Chip* c);
  void Clear() { *this = {}; }
  // The chip when it is still in this frame's DrawChipList, else null.
  Chip* Get(const GameAct_Base* act) const;
};
