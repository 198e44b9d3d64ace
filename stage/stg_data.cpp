#include "stage/stg_data.h"

StgData* GetStgData() {
  static StgData instance;
  return &instance;
}
