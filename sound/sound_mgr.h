// Placeholder of the DS8_CSoundMgr process singleton; its own work replaces it.
#pragma once

class DS8_CSoundMgr {
 public:
  DS8_CSoundMgr() = default;
};

DS8_CSoundMgr* GetSoundMgr();
