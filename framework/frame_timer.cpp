#include "framework/frame_timer.h"

#include "platform/clock.h"

// timeBeginPeriod/timeEndPeriod: the clock is always 1 ms here.
FrameTimer::FrameTimer() = default;
FrameTimer::~FrameTimer() = default;

void FrameTimer::Tick() {
  uint32_t now = plat::TimeGetTime();
  if (!m_Ticked) {
    m_Ticked = true;
    m_PrevTick = now;
  }
  uint32_t dt = now - m_PrevTick;  // unsigned: the counter's wrap is harmless
  // dt = 0 gives an infinite rate and a factor of 0 (IEEE division; the
  // build never uses fast math).
  m_Rate = 1000.0f / static_cast<float>(dt);
  m_SpeedFactor = static_cast<float>(m_TargetRate) / m_Rate;
  m_PrevTick = now;
}

void FrameTimer::Restart() {
  m_Rate = m_AverageRate = 0.0f;
  m_SpeedFactor = 1.0f;
  m_Ticked = m_AvgStarted = false;
  m_RateSum = 0.0f;
  m_RateCount = 0;
}

void FrameTimer::UpdateAverage() {
  uint32_t now = plat::TimeGetTime();
  if (!m_AvgStarted) {
    m_AvgStarted = true;
    m_SecondStart = now;
  }
  m_RateSum += m_Rate;
  m_RateCount += 1;
  if (now - m_SecondStart >= 1000) {
    float avg = m_RateSum / static_cast<float>(m_RateCount);
    if (avg < 0.0f) avg = 0.0f;
    if (avg > 60.0f) avg = 60.0f;
    m_AverageRate = avg;
    m_RateSum = 0.0f;
    m_RateCount = 0;
    m_SecondStart = plat::TimeGetTime();
  }
}

FrameTimer* GetFrameTimer() {
  static FrameTimer instance;
  return &instance;
}
