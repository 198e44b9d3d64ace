// Placeholder of the FrameTimer process singleton; its own work replaces it.
#pragma once

class FrameTimer {
 public:
  FrameTimer() = default;
};

FrameTimer* GetFrameTimer();
