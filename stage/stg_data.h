// Placeholder of the StgData process singleton; its own work replaces it.
#pragma once

class StgData {
 public:
  StgData() = default;
};

StgData* GetStgData();
