/*
 * Turns key and joystick state into held, newly pressed and direction answers. PollJoystick has to
 * run before the tests of a frame, because they read the record it stored, while the keyboard is
 * asked at each call. A new press is found against the state remembered at the key's last test, so
 * callers testing the same key share one memory.
 */
#include "framework/input.h"

namespace {
constexpr uint32_t kAxisMin = 0, kAxisMax = 65535;
}

// Entry i pairs with m_PadMask[i], so both must keep the same order.
const int InputMgr::kPadKeyVk[kPadKeys] = {'Z', 'X', 'C', 'S', 'A', plat::kVkSpace};

bool KeyInput::IsPush(uint32_t vk) {
  if (vk >= 256) return false;
  uint8_t prev = m_Prev[vk];
  if (m_Window && plat::GetActiveWindow() != m_Window) return false;
  m_Prev[vk] = plat::IsAsyncKeyDown(int(vk)) ? 1 : 0;
  return prev == 0 && m_Prev[vk] != 0;
}

// No joystick is known until the first poll (a zeroed record would read as a
// pad held up-left).
InputMgr::InputMgr() : m_PadMask{1, 2, 4, 8, 16, 32}, m_JoyResult(plat::kJoyErrUnplugged) {}

bool InputMgr::OtherWindowActive() const {
  return m_Window != nullptr && plat::GetActiveWindow() != m_Window;
}

void InputMgr::PollJoystick() { m_JoyResult = plat::JoyGetPos(0, &m_Joy); }

bool InputMgr::JoyCondition(uint32_t vk) const {
  for (int i = 0; i < kPadKeys; ++i) {
    if (vk == uint32_t(kPadKeyVk[i])) return (m_Joy.buttons & m_PadMask[i]) != 0;
  }
  // Keys outside the six configurable ones have fixed buttons or stick directions.
  switch (vk) {
    case plat::kVkReturn: return (m_Joy.buttons & 0x200) != 0;
    case 'D': return (m_Joy.buttons & 0x20) != 0;
    case plat::kVkLShift: return (m_Joy.buttons & 0x40) != 0;
    case plat::kVkRShift: return (m_Joy.buttons & 0x80) != 0;
    // Only the end of the axis counts: x = 1 is not left.
    case plat::kVkLeft: return m_Joy.x == kAxisMin;
    case plat::kVkRight: return m_Joy.x == kAxisMax;
    case plat::kVkUp: return m_Joy.y == kAxisMin;
    case plat::kVkDown: return m_Joy.y == kAxisMax;
    default: return false;
  }
}

uint32_t InputMgr::GetDirection() {
  if (OtherWindowActive()) return 0;
  uint32_t bits = 0;
  if (JoystickPresent()) {
    if (m_Joy.y == kAxisMin) bits |= 1;
    if (m_Joy.y == kAxisMax) bits |= 2;
    if (m_Joy.x == kAxisMin) bits |= 4;
    if (m_Joy.x == kAxisMax) bits |= 8;
  }
  if (plat::IsAsyncKeyDown(plat::kVkUp)) bits |= 1;
  if (plat::IsAsyncKeyDown(plat::kVkDown)) bits |= 2;
  if (plat::IsAsyncKeyDown(plat::kVkLeft)) bits |= 4;
  if (plat::IsAsyncKeyDown(plat::kVkRight)) bits |= 8;
  // With the stick at up-left and the Right key held, the result is 1 + 4 + 8 = 13.
  return bits;
}

bool InputMgr::IsKeyDown(uint32_t vk) {
  if (vk >= 256) return false;
  if (OtherWindowActive()) return false;
  if (JoystickPresent() && JoyCondition(vk)) {
    m_KeyFlags[vk] = 1;
    return true;
  }
  bool down = plat::IsAsyncKeyDown(int(vk));
  m_KeyFlags[vk] = down ? 1 : 0;
  return down;
}

bool InputMgr::IsKeyTrigger(uint32_t vk) {
  if (vk >= 256) return false;
  // Read before IsKeyDown overwrites the flag; afterwards it would already hold the new state.
  uint8_t before = m_KeyFlags[vk];
  return IsKeyDown(vk) && before == 0;
}

InputMgr* GetInputMgr() {
  static InputMgr instance;
  return &instance;
}
