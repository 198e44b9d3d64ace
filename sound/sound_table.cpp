#include "sound/sound_table.h"

SoundTable* GetSoundTable() {
  static SoundTable instance;
  return &instance;
}
