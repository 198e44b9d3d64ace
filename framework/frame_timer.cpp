#include "framework/frame_timer.h"

FrameTimer* GetFrameTimer() {
  static FrameTimer instance;
  return &instance;
}
