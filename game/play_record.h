// Placeholder of the PlayRecord process singleton; its own work replaces it.
#pragma once

class PlayRecord {
 public:
  PlayRecord() = default;
};

PlayRecord* GetPlayRecord();
