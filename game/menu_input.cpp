/*
 * Turns per-key flags and a millisecond clock into menu presses and repeats; m_KeyFlags holds what
 * the last IsKeyDown call saw, so the order of reading matters.
 */
#include "game/menu_input.h"

#include "framework/input.h"
#include "platform/clock.h"
#include "sound/sound_mgr.h"

bool IsDecide(InputMgr* input) {
  static constexpr uint32_t kKeys[] = {'Z', 'X', 'C', 'S', 'A'};
  bool hit = false;
  for (uint32_t vk : kKeys) {
    // Read the flag before IsKeyDown, which updates it; afterwards a new press would look held.
    uint8_t before = input->m_KeyFlags[vk];
    if (input->IsKeyDown(vk) && before == 0) hit = true;
  }
  if (input->IsKeyTrigger(plat::kVkSpace)) hit = true;
  return hit;
}

bool IsRepeat(InputMgr* input, uint32_t vk) {
  if (vk >= 256) return false;
  uint8_t before = input->m_KeyFlags[vk];
  if (!input->IsKeyDown(vk)) return false;
  KeyRepeat& r = input->m_Repeat[vk];
  uint32_t now = plat::TimeGetTime();
  if (before == 0) {
    r.time = now;
    r.repeating = 0;
    return true;
  }
  // Unsigned subtraction keeps held right across a wrap of the clock.
  uint32_t held = now - r.time;
  if (!r.repeating && held > kRepeatFirstMs) {
    r.time = now;
    r.repeating = 1;
    return true;
  }
  if (r.repeating && held > kRepeatNextMs) {
    r.time = now;
    return true;
  }
  return false;
}

void ToggleSoundPause(DS8_CSoundMgr* sound) {
  if (sound) sound->ToggleSoundPause();
}
