#include "game/play_record.h"

PlayRecord* GetPlayRecord() {
  static PlayRecord instance;
  return &instance;
}
