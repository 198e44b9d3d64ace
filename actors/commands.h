// The generic command classes (class indices 0-12).
#pragma once
#include "stage/act_base.h"

// The shared do-nothing operation: touches nothing, returns true.
bool ActDoNothing(Chip* chip);
// The shared motion-step after-action (ActCom_Move's): steps the chip's
// motion through the class object's services, returns true.
bool ActMotionStep(GameAct_Base* act, Chip* chip);

// Work-area records of the command classes.
struct Create00Work {
  int32_t CreatedCount;
  float IntervalClock;  // frames counted since the last creation
};
struct Create02Work {
  uint32_t StartTime;  // ms
};
struct SpriteDrawWork {
  float Alpha;      // 0..255
  float AlphaStep;  // per frame at speed factor 1
};
struct SoundStopWork {
  int32_t Track;
  int32_t StartVolume;
  uint32_t StartTime;  // ms
};

// Class 0.
class ActCom_Non : public GameAct_Base {
 public:
  ActCom_Non();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 1. Moves its chip by (F000, F001, F002) per frame; plays motion I011.
class ActCom_Move : public GameAct_Base {
 public:
  ActCom_Move();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 2. Turns its chip by yaw/pitch/roll degrees per frame in its own axes.
class ActCom_Rotate : public GameAct_Base {
 public:
  ActCom_Rotate();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 3. Sets the scroll velocity and dies.
class ActCom_Scroll : public GameAct_Base {
 public:
  ActCom_Scroll();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 4. Creates chara I000 I002 times, every I001 frames (0: all at once).
class ActCom_Create_00 : public GameAct_Base {
 public:
  ActCom_Create_00();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 5. Creates up to five charas at offsets from its chip, then dies.
class ActCom_Create_01 : public GameAct_Base {
 public:
  ActCom_Create_01();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 6. Creates chara I000 once I001 real-time milliseconds have passed.
class ActCom_Create_02 : public GameAct_Base {
 public:
  ActCom_Create_02();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 7. Plays motion I000 I001 times (-1 endless) and stays.
class ActCom_MotionTest : public GameAct_Base {
 public:
  ActCom_MotionTest();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 8. Plays motion I000 I001 times, then removes its chip.
class ActCom_MotionEffect : public GameAct_Base {
 public:
  ActCom_MotionEffect();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 9. Shows sprite I000 full screen: fade in, hold, fade out.
class ActCom_SpriteDraw_00 : public GameAct_Base {
 public:
  ActCom_SpriteDraw_00();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// Class 10. Plays sound I000 of the sound table and dies.
class ActCom_SoundPlay : public GameAct_Base {
 public:
  ActCom_SoundPlay();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;

  SoundTable* m_SoundTable;
};

// Class 11. Fades a playing track out over I002 ms and stops it.
class ActCom_SoundStop : public GameAct_Base {
 public:
  ActCom_SoundStop();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;

  SoundTable* m_SoundTable;
};

// Class 12. Asks for the end of the running scene and dies.
class ActCom_SceneEnd : public GameAct_Base {
 public:
  ActCom_SceneEnd();
  void MakeParamList() override;
  bool Action(Chip* chip) override;
  bool AfterAction(Chip* chip) override;
};

// The track a stop command works on: track t when it is active, else the
// first active track playing sound d of the class's table; -1 when none.
int32_t FindSoundTrack(const ActCom_SoundStop* act, int32_t t, int32_t d);
