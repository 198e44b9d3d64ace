// Placeholder of the DS8_CSoundMgr process singleton; its own work replaces it.
#pragma once
#include <cstdint>
#include <string>

struct SoundDef;

class DS8_CSoundMgr {
 public:
  DS8_CSoundMgr() = default;
  // Track index, or -1 when nothing was started.
  int Play(const std::string& file, const SoundDef* def, int32_t track, int32_t loops,
           int32_t volume) {
    return -1;
  }
};

DS8_CSoundMgr* GetSoundMgr();
