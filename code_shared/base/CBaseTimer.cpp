#include "code_shared/base/CBaseTimer.h"

#include <algorithm>

#include "platform/win32/WinKernel.h"

CBaseTimer* CBaseTimer::s_instance = nullptr;

CBaseTimer* CBaseTimer::Instance() {
  if (!s_instance) s_instance = new CBaseTimer;
  return s_instance;
}

void CBaseTimer::DestroyInstance() { delete this; }

CBaseTimer::CBaseTimer() {
  const int64_t frequency = Win32::QueryPerformanceFrequency();
  if (frequency > 0) m_secondsPerTick = 1.0 / static_cast<double>(frequency);
}

CBaseTimer::~CBaseTimer() {
  if (s_instance == this) s_instance = nullptr;
}

double CBaseTimer::GetTime() const {
  return static_cast<double>(Win32::QueryPerformanceCounter()) * m_secondsPerTick;
}

void CBaseTimer::Tick() {
  int64_t now = Win32::QueryPerformanceCounter();
  // A fixed clock moves a step with each pump; a loop that ticks without pumping (a fade before a screen
  // opens) moves it itself, or it would wait for ever.
  if (Win32::IsFixedClock() && !m_firstTick && now == m_lastCounter) {
    Win32::AdvanceFixedClock();
    now = Win32::QueryPerformanceCounter();
  }
  int64_t previous = m_lastCounter;
  m_lastCounter = now;
  if (m_firstTick) {
    previous = now;
    m_firstTick = false;
  }
  const double raw = static_cast<double>(now - previous) * m_secondsPerTick * m_timeScale;
  std::copy(m_history + 1, m_history + kHistory, m_history);
  m_history[kHistory - 1] = std::min(raw, m_maxDelta);
  double sum = 0.0;
  for (double d : m_history) sum += d;
  m_smoothedDelta = sum * 0.2;
  m_deltaTime = static_cast<float>(m_smoothedDelta);
  m_totalTime += m_deltaTime;
}
