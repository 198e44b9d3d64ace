#include "stage/act_base.h"

ActClassList* GetActClassList() {
  static ActClassList instance;
  return &instance;
}
