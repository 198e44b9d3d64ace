// The player ship classes and the invincibility command (class indices 13-15).
#pragma once
#include <array>

#include "stage/act_base.h"

struct CharaGameDef;

// Class index of ActSTG_Player_00, whose chips keep PlayerWork.
constexpr int32_t kPlayer00ClassIndex = 13;

// The player ship's per-chip fields in the chip's work area. Other classes
// read Facing (the winder shot, the funnels) and the funnel fields.
struct PlayerWork {
  uint8_t CanAct;
  uint8_t Hidden;
  uint8_t Facing;  // 1 = facing right (+X), 0 = facing left (-X)
  uint8_t ShotFired;
  uint8_t FunnelFire;
  uint8_t FunnelSoundDue;
  int32_t FunnelCount;
  int32_t MotionSide;
  int32_t InputH;
  int32_t PrevInputH;
  int32_t LastInputH;
  uint32_t Direction;
  int32_t NoDeathFrames;
  float Speed;
  float SqrtTwo;
  float IdleAngle;
  float Tilt;
  float StartScale[3];
};

// Life states of the player ship (Chip::SubState).
enum PlayerLife : int32_t {
  kLifeStart = 0,
  kLifeNormal = 1,
  kLifeBlink = 2,
  kLifeDying = 3,
  kLifeDead = 4,
  kLifeNoDeathRequest = 999,
  kLifeNoDeath = 1000,
};

// The ship's work fields when the chip is a chip of ActSTG_Player_00; null
// for any other chip, whose work area belongs to its own class.
PlayerWork* PlayerWorkOf(Chip* chip);

// Class 13. The player ship: movement in a screen range, two speeds, facing,
// the fire keys and weapons, funnels, tilt and motions, shield and lives.
class ActSTG_Player_00 : public ActSTG_Base {
 public:
  ActSTG_Player_00();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;

  // (Re)starts the ship: new funnels, full shield, facing right.
  bool Restart(Chip* chip);
  // Fires on a fresh press, then whenever the held key's timer passes n.
  bool CheckFireKey(uint32_t vk, int32_t n);
  // n funnels of chara c owned by the ship, hidden at its position.
  void CreateFunnels(Chip* owner, int32_t c, int32_t n);

  // Repeat timers of the fire keys by virtual key code, shared by every chip.
  std::array<float, 4096> FireKeyTimers{};

 private:
  void TiltAndMotion(Chip* chip, const CharaGameDef* def, PlayerWork& w);
  void PlaySound(int32_t index);
};

struct Player01Work {
  int32_t SpeedStep;
  int32_t ShotCounter;  // frames since the last shot while Z is held
  float Speed;
  float SqrtTwo;
};

// The first chip of this frame's DrawChipList of chara index c, or null.
Chip* FindChipByChara(const GameAct_Base* act, int32_t c);

// Class 14. A simple ship: stepped speeds, one shot chara while Z is held.
class ActSTG_Player_01 : public GameAct_Base {
 public:
  ActSTG_Player_01();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 15. Gives the player ship a forced invincibility once, then dies.
class ActSTG_Player_NoDeath : public GameAct_Base {
 public:
  ActSTG_Player_NoDeath();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};
