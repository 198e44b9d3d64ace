#include "stage/hit_check.h"

HitCheckWork* GetHitCheckWork() {
  static HitCheckWork instance;
  return &instance;
}
