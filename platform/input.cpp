/*
 * Answers key and joystick polls through one replaceable source. The free functions check their
 * arguments and forward to whatever g_source points at, which is the SDL reader until
 * SetInputSource installs another. The SDL reader turns a virtual key into scancodes with a table
 * it builds by running VirtualKeyFromScancode backwards, and turns raw stick values into a record
 * with MakeJoyInfo. FakeInput answers the same calls from values set by a script, under its own
 * mutex.
 */
#include "platform/input.h"

#include <SDL.h>

#include <atomic>
#include <vector>

namespace plat {
namespace {

class SdlInput final : public InputSource {
 public:
  bool KeyDown(int vk) override {
    // Unlike the joystick path, this does not start the subsystem: until video is up, keys read as
    // released.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    // The generic shift, control and alt keys stand for either side.
    if (vk == kVkShift) return KeyDown(kVkLShift) || KeyDown(kVkRShift);
    if (vk == kVkControl) return KeyDown(0xA2) || KeyDown(0xA3);
    if (vk == 0x12) return KeyDown(0xA4) || KeyDown(0xA5);
    BuildTable();
    int n = 0;
    const Uint8* state = SDL_GetKeyboardState(&n);
    // One virtual key can have several scancodes: Return is held if either the main Return or the
    // keypad Enter is down.
    for (int sc : table_[size_t(vk)]) {
      if (sc < n && state[sc]) return true;
    }
    return false;
  }

  // Writes out only on success. A stick that was unplugged is closed and device 0 is tried again
  // within the same call, so replugging needs no extra step from the caller.
  uint32_t JoyGetPos(uint32_t id, JoyInfo* out) override {
    if (id != 0) return kJoyErrParms;
    if (!SDL_WasInit(SDL_INIT_JOYSTICK) && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
      return kJoyErrUnplugged;
    }
    // Refreshes the stick state here, so the poll does not depend on an event loop having run.
    SDL_JoystickUpdate();
    if (joy_ && !SDL_JoystickGetAttached(joy_)) {
      SDL_JoystickClose(joy_);
      joy_ = nullptr;
    }
    if (!joy_ && SDL_NumJoysticks() > 0) joy_ = SDL_JoystickOpen(0);
    if (!joy_) return kJoyErrUnplugged;
    int axes = SDL_JoystickNumAxes(joy_);
    // A missing axis counts as 0, which MakeJoyInfo maps to the centre, 32768.
    int ax = axes > 0 ? SDL_JoystickGetAxis(joy_, 0) : 0;
    int ay = axes > 1 ? SDL_JoystickGetAxis(joy_, 1) : 0;
    int az = axes > 2 ? SDL_JoystickGetAxis(joy_, 2) : 0;
    uint8_t hat = SDL_JoystickNumHats(joy_) > 0 ? SDL_JoystickGetHat(joy_, 0) : 0;
    uint32_t buttons = 0;
    int nb = SDL_JoystickNumButtons(joy_);
    // The mask has 32 bits; shifting by 32 or more would be undefined, so further buttons are
    // dropped.
    for (int b = 0; b < nb && b < 32; ++b) {
      if (SDL_JoystickGetButton(joy_, b)) buttons |= 1u << b;
    }
    *out = MakeJoyInfo(ax, ay, az, hat, buttons);
    return kJoyErrNoError;
  }

 private:
  // Inverts the scancode mapping once, on the first key query. Scancodes that map to 0 have no
  // virtual key and are left out.
  void BuildTable() {
    if (built_) return;
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
      int vk = VirtualKeyFromScancode(sc);
      if (vk > 0 && vk < 256) table_[size_t(vk)].push_back(sc);
    }
    built_ = true;
  }
  bool built_ = false;
  std::vector<int> table_[256];
  SDL_Joystick* joy_ = nullptr;
};

SdlInput g_sdl;
// Not owned: an installed source must outlive its use here. Only the pointer swap is atomic.
std::atomic<InputSource*> g_source{&g_sdl};

}  // namespace

void SetInputSource(InputSource* source) { g_source.store(source ? source : &g_sdl); }

// The range check protects the sources, since SdlInput indexes its 256-entry table with vk
// unchecked.
bool IsAsyncKeyDown(int vk) {
  if (vk < 0 || vk > 255) return false;
  return g_source.load()->KeyDown(vk);
}

uint32_t JoyGetPos(uint32_t id, JoyInfo* out) {
  if (!out) return kJoyErrParms;
  return g_source.load()->JoyGetPos(id, out);
}

bool FakeInput::KeyDown(int vk) {
  std::lock_guard<std::mutex> lock(mu_);
  // A script may press the generic shift itself or either side; each makes the generic key read as
  // held.
  if (vk == kVkShift) return keys_[kVkShift] || keys_[kVkLShift] || keys_[kVkRShift];
  return vk >= 0 && vk < 256 && keys_[size_t(vk)];
}

uint32_t FakeInput::JoyGetPos(uint32_t id, JoyInfo* out) {
  std::lock_guard<std::mutex> lock(mu_);
  // Counted before the checks, so refused and unplugged polls are included.
  ++joyCalls;
  if (id != 0) return kJoyErrParms;
  if (!joyPresent_) return kJoyErrUnplugged;
  *out = joy_;
  return kJoyErrNoError;
}

void FakeInput::SetKey(int vk, bool down) {
  std::lock_guard<std::mutex> lock(mu_);
  if (vk >= 0 && vk < 256) keys_[size_t(vk)] = down;
}

// Clears keys only; the joystick keeps its state.
void FakeInput::ReleaseAll() {
  std::lock_guard<std::mutex> lock(mu_);
  keys_.fill(false);
}

void FakeInput::SetJoystick(bool present, const JoyInfo& info) {
  std::lock_guard<std::mutex> lock(mu_);
  joyPresent_ = present;
  joy_ = info;
}

// SDL numbers letters, 1 to 9, F1 to F12 and keypad 1 to 9 in unbroken runs, so an offset is
// enough: F5 is 0x70 + 4 = 0x74. Zero follows 9 in SDL's order, so both zeros need their own case.
int VirtualKeyFromScancode(int sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return 0x70 + (sc - SDL_SCANCODE_F1);
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return 0x61 + (sc - SDL_SCANCODE_KP_1);
  switch (sc) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_KP_0: return 0x60;
    case SDL_SCANCODE_BACKSPACE: return 0x08;
    case SDL_SCANCODE_TAB: return 0x09;
    case SDL_SCANCODE_RETURN: return kVkReturn;
    case SDL_SCANCODE_KP_ENTER: return kVkReturn;
    case SDL_SCANCODE_PAUSE: return 0x13;
    case SDL_SCANCODE_CAPSLOCK: return 0x14;
    case SDL_SCANCODE_ESCAPE: return kVkEscape;
    case SDL_SCANCODE_SPACE: return kVkSpace;
    case SDL_SCANCODE_PAGEUP: return 0x21;
    case SDL_SCANCODE_PAGEDOWN: return 0x22;
    case SDL_SCANCODE_END: return 0x23;
    case SDL_SCANCODE_HOME: return 0x24;
    case SDL_SCANCODE_LEFT: return kVkLeft;
    case SDL_SCANCODE_UP: return kVkUp;
    case SDL_SCANCODE_RIGHT: return kVkRight;
    case SDL_SCANCODE_DOWN: return kVkDown;
    case SDL_SCANCODE_PRINTSCREEN: return 0x2C;
    case SDL_SCANCODE_INSERT: return 0x2D;
    case SDL_SCANCODE_DELETE: return 0x2E;
    case SDL_SCANCODE_LGUI: return 0x5B;
    case SDL_SCANCODE_RGUI: return 0x5C;
    case SDL_SCANCODE_APPLICATION: return 0x5D;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x6A;
    case SDL_SCANCODE_KP_PLUS: return 0x6B;
    case SDL_SCANCODE_KP_MINUS: return 0x6D;
    case SDL_SCANCODE_KP_PERIOD: return 0x6E;
    case SDL_SCANCODE_KP_DIVIDE: return 0x6F;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 0x90;
    case SDL_SCANCODE_SCROLLLOCK: return 0x91;
    case SDL_SCANCODE_LSHIFT: return kVkLShift;
    case SDL_SCANCODE_RSHIFT: return kVkRShift;
    case SDL_SCANCODE_LCTRL: return 0xA2;
    case SDL_SCANCODE_RCTRL: return 0xA3;
    case SDL_SCANCODE_LALT: return 0xA4;
    case SDL_SCANCODE_RALT: return 0xA5;
    case SDL_SCANCODE_SEMICOLON: return 0xBA;
    case SDL_SCANCODE_EQUALS: return 0xBB;
    case SDL_SCANCODE_COMMA: return 0xBC;
    case SDL_SCANCODE_MINUS: return 0xBD;
    case SDL_SCANCODE_PERIOD: return 0xBE;
    case SDL_SCANCODE_SLASH: return 0xBF;
    case SDL_SCANCODE_GRAVE: return 0xC0;
    case SDL_SCANCODE_LEFTBRACKET: return 0xDB;
    case SDL_SCANCODE_BACKSLASH: return 0xDC;
    case SDL_SCANCODE_RIGHTBRACKET: return 0xDD;
    case SDL_SCANCODE_APOSTROPHE: return 0xDE;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0xE2;
    case SDL_SCANCODE_INTERNATIONAL1: return 0xE2;  // the JIS backslash/underscore key
    case SDL_SCANCODE_INTERNATIONAL3: return 0xDC;  // the JIS yen key
    default: return 0;
  }
}

// Shifts signed axes to unsigned: -32768 becomes 0, 0 becomes 32768 and 32767 becomes 65535. The
// hat is applied after the axes and so overrides them; a diagonal such as left plus up gives x = 0
// and y = 0.
JoyInfo MakeJoyInfo(int axisX, int axisY, int axisZ, uint8_t hat, uint32_t buttons) {
  auto toRange = [](int v) {
    if (v < -32768) v = -32768;
    if (v > 32767) v = 32767;
    return uint32_t(v + 32768);
  };
  JoyInfo j;
  j.x = toRange(axisX);
  j.y = toRange(axisY);
  j.z = toRange(axisZ);
  if (hat & SDL_HAT_LEFT) j.x = 0;
  if (hat & SDL_HAT_RIGHT) j.x = 65535;
  if (hat & SDL_HAT_UP) j.y = 0;
  if (hat & SDL_HAT_DOWN) j.y = 65535;
  j.buttons = buttons;
  return j;
}

}  // namespace plat
