// The frame timer: ticked once per frame, it gives the smoothed frame time (the mean of the last five
// frames, each clamped to one second), the total time and the time scale.
#pragma once

#include <cstdint>

#include "code_shared/base/CBaseSingleton.h"

class CBaseTimer : public CBaseSingleton {
 public:
  static constexpr int kHistory = 5;

  // The timer, created on first use. The first call happens on the main thread during start-up.
  static CBaseTimer* Instance();
  void DestroyInstance() override;
  ~CBaseTimer() override;

  // Seconds since the performance counter's origin.
  double GetTime() const;
  void Tick();

  float GetDeltaTime() const { return m_deltaTime; }  // smoothed, seconds
  double GetSmoothedDelta() const { return m_smoothedDelta; }
  float GetTotalTime() const { return m_totalTime; }  // seconds
  float GetTimeScale() const { return m_timeScale; }
  void SetTimeScale(float scale) { m_timeScale = scale; }
  double GetSecondsPerTick() const { return m_secondsPerTick; }

 private:
  CBaseTimer();

  bool m_firstTick = true;
  float m_timeScale = 1.0f;
  int64_t m_lastCounter = 0;
  // 0 when the counter reports no frequency: time then stands still instead of dividing by zero.
  double m_secondsPerTick = 0.0;
  double m_smoothedDelta = 0.0;
  double m_history[kHistory] = {};  // oldest first
  float m_totalTime = 0.0f;
  float m_deltaTime = 0.0f;
  double m_maxDelta = 1.0;

  static CBaseTimer* s_instance;
};
