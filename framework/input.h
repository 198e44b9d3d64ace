// Keyboard and first joystick for the game's controls (InputMgr), with the
// six configurable pad masks of Z, X, C, S, A and Space, and new presses of
// raw keys for the debug keys (KeyInput). Every test is false while another
// window is active, and then leaves the remembered states alone.
#pragma once
#include <cstdint>

#include "framework/iwindow.h"
#include "platform/input.h"

class KeyInput {
 public:
  // True when vk went down since its previous test; false for vk >= 256.
  bool IsPush(uint32_t vk);

  uint8_t m_Prev[256] = {};
  HWND m_Window = nullptr;
};

struct KeyRepeat {
  uint32_t time = 0;  // ms (timeGetTime)
  uint8_t repeating = 0;
};

class InputMgr {
 public:
  static constexpr int kPadKeys = 6;  // Z, X, C, S, A, Space
  static constexpr int kRepeatSlots = 4096;
  static const int kPadKeyVk[kPadKeys];

  InputMgr();

  // Bits: 1 up, 2 down, 4 left, 8 right (opposites may both be set).
  uint32_t GetDirection();
  // Held now, by keyboard or by the mapped joystick condition. Keys >= 256
  // are refused (false, nothing remembered).
  bool IsKeyDown(uint32_t vk);
  // Down now and not down at its previous test (shares the flag with IsKeyDown).
  bool IsKeyTrigger(uint32_t vk);
  // joyGetPos of joystick 0 into the record; once per frame.
  void PollJoystick();
  bool JoystickPresent() const { return m_JoyResult == plat::kJoyErrNoError; }

  uint32_t m_PadMask[kPadKeys];
  uint8_t m_KeyFlags[256] = {};
  plat::JoyInfo m_Joy;
  uint32_t m_JoyResult = 0;
  HWND m_Window = nullptr;
  KeyRepeat m_Repeat[kRepeatSlots] = {};

 private:
  bool OtherWindowActive() const;
  bool JoyCondition(uint32_t vk) const;
};

InputMgr* GetInputMgr();
