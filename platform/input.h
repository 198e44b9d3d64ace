// Keyboard by Windows virtual-key numbers (GetAsyncKeyState's role) and the
// first joystick as a JOYINFO-like record (joyGetPos's role). The real
// source reads SDL's keyboard state by scancode, so letters keep their place
// whatever the layout; tests install a FakeInput.
#pragma once
#include <array>
#include <cstdint>
#include <mutex>

namespace plat {

struct JoyInfo {
  uint32_t x = 0, y = 0, z = 0;  // 0..65535, centre about 32767
  uint32_t buttons = 0;          // bit n = button n + 1
};

constexpr uint32_t kJoyErrNoError = 0;
constexpr uint32_t kJoyErrParms = 165;
constexpr uint32_t kJoyErrUnplugged = 167;

// Virtual keys the system uses.
constexpr int kVkReturn = 0x0D, kVkShift = 0x10, kVkControl = 0x11, kVkEscape = 0x1B,
              kVkSpace = 0x20, kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28,
              kVkLShift = 0xA0, kVkRShift = 0xA1;

class InputSource {
 public:
  virtual bool KeyDown(int vk) = 0;  // vk is 0..255
  virtual uint32_t JoyGetPos(uint32_t id, JoyInfo* out) = 0;

 protected:
  ~InputSource() = default;
};

// nullptr restores the SDL source.
void SetInputSource(InputSource* source);
// The high bit of GetAsyncKeyState: held now. False for keys outside 0..255.
bool IsAsyncKeyDown(int vk);
// Joystick id 0 only; kJoyErrUnplugged when there is none.
uint32_t JoyGetPos(uint32_t id, JoyInfo* out);

// Scripted keys and joystick.
class FakeInput final : public InputSource {
 public:
  bool KeyDown(int vk) override;
  uint32_t JoyGetPos(uint32_t id, JoyInfo* out) override;
  void SetKey(int vk, bool down);
  void ReleaseAll();
  // present = false unplugs the joystick.
  void SetJoystick(bool present, const JoyInfo& info = {});
  int joyCalls = 0;

 private:
  std::mutex mu_;
  std::array<bool, 256> keys_{};
  bool joyPresent_ = false;
  JoyInfo joy_;
};

// SDL helpers, exposed for tests of the mapping.
// Virtual key for an SDL scancode, 0 when it has none.
int VirtualKeyFromScancode(int scancode);
// Joystick record from raw SDL axes (-32768..32767), hat bits and buttons:
// the hat drives x/y to their extremes (many pads report the D-pad there).
JoyInfo MakeJoyInfo(int axisX, int axisY, int axisZ, uint8_t hat, uint32_t buttons);

}  // namespace plat
