// Placeholder of the SoundTable process singleton; its own work replaces it.
#pragma once

class SoundTable {
 public:
  SoundTable() = default;
};

SoundTable* GetSoundTable();
