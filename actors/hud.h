// The HUD sprite actors (class indices 42-44).
#pragma once
#include "stage/act_base.h"

// Work-area records of the HUD classes.
struct BossGaugeWork {
  float GaugeScale0;  // 0..1
  float GaugeScale1;  // 0..1
  float FrameAlpha;   // 0..255
};
struct WarningWork {
  int32_t RowCopies[3];
  float RowOffset[3];
  float HoldTimer;     // frames
  int32_t BannerAlpha;  // 0..255
  int32_t ShownCount;
};

// Class 42. The player's panel: speed, shield gauge, score, lives, weapons.
class ActSTG_SpriteDraw_00 : public GameAct_Base {
 public:
  ActSTG_SpriteDraw_00();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 43. The boss's two-part hit-point gauge; reads its parent boss.
class ActSTG_SpriteDraw_Boss_01 : public GameAct_Base {
 public:
  ActSTG_SpriteDraw_Boss_01();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 44. The scrolling warning banner, shown I009 times, then gone.
class ActSTG_SpriteDraw_Warning_01 : public GameAct_Base {
 public:
  ActSTG_SpriteDraw_Warning_01();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};
