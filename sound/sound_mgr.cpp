#include "sound/sound_mgr.h"

DS8_CSoundMgr* GetSoundMgr() {
  static DS8_CSoundMgr instance;
  return &instance;
}
