// Placeholder of the HitCheckWork process singleton; its own work replaces it.
#pragma once

class HitCheckWork {
 public:
  HitCheckWork() = default;
};

HitCheckWork* GetHitCheckWork();
