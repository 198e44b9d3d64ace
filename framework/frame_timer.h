// Frame-rate measure and the speed factor that scales per-frame movement:
// 60 / measured frames per second (1.0 at 60, 2.0 at 30, 0 on a frame that
// took no time, whose rate is infinite).
#pragma once
#include <cstdint>

class FrameTimer {
 public:
  FrameTimer();   // raises the timer resolution to 1 ms
  ~FrameTimer();  // and lowers it again

  void Tick();
  void UpdateAverage();
  // The next Tick measures as the first one did (a start-up after a
  // shut-down; the clock may have changed since the last frame).
  void Restart();
  float SpeedFactor() const { return m_SpeedFactor; }

  float m_Rate = 0.0f;          // frames per second of the last frame
  float m_AverageRate = 0.0f;   // mean of the last full second, 0..60
  uint32_t m_TargetRate = 60;
  float m_SpeedFactor = 1.0f;

  // Measuring state (first-call stamps, the current second's sums).
  bool m_Ticked = false;
  uint32_t m_PrevTick = 0;
  bool m_AvgStarted = false;
  uint32_t m_SecondStart = 0;
  float m_RateSum = 0.0f;
  uint32_t m_RateCount = 0;
};

FrameTimer* GetFrameTimer();
