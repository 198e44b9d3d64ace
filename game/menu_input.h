// Menu input shared by every menu: the decide test and the cursor key
// repeat (press, then after 300 ms, then every 80 ms).
#pragma once
#include <cstdint>

class InputMgr;
class DS8_CSoundMgr;

inline constexpr uint32_t kRepeatFirstMs = 300;
inline constexpr uint32_t kRepeatNextMs = 80;

// A new press of Z, X, C, S or A (their joystick buttons count) or of Space
// this frame. Every key is tested on every call, so each key's flag follows
// the key and one press gives one decide.
bool IsDecide(InputMgr* input);
// A cursor step of vk this frame, with key repeat.
bool IsRepeat(InputMgr* input, uint32_t vk);
// Pauses every track, or resumes them: each track's pause request flips.
void ToggleSoundPause(DS8_CSoundMgr* sound);
