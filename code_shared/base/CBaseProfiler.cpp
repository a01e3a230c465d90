/*
 * Keeps a start time and accumulated seconds for each section name. BeginSection sets the start,
 * and each EndSection adds the time since then and moves the start on.
 */
#include "code_shared/base/CBaseProfiler.h"

#include "code_shared/base/CBaseTimer.h"
#include "platform/win32/WinKernel.h"

CBaseProfiler* CBaseProfiler::s_instance = nullptr;

CBaseProfiler* CBaseProfiler::Instance() {
  if (!s_instance) s_instance = new CBaseProfiler();
  return s_instance;
}

void CBaseProfiler::DestroyInstance() {
  if (s_instance == this) s_instance = nullptr;
  delete this;
}

double CBaseProfiler::Now() {
  return static_cast<double>(Win32::QueryPerformanceCounter()) * CBaseTimer::Instance()->GetSecondsPerTick();
}

void CBaseProfiler::BeginSection(const std::string& name) {
  // While paused, an earlier section of this name keeps its old start and time.
  if (m_paused) return;
  SSection& s = m_sections[name];
  s.start = Now();
  s.accumulated = 0.0f;
  s.active = 1;
}

double CBaseProfiler::EndSection(const std::string& name) {
  auto it = m_sections.find(name);
  if (it == m_sections.end()) return 0.0;
  SSection& s = it->second;
  const double now = Now();
  const double elapsed = now - s.start;
  // An end during a pause drops its stretch for good, because the start still moves on below.
  if (!m_paused) s.accumulated += static_cast<float>(elapsed);
  // Each end counts the time since the previous one, so repeated ends do not count a stretch twice.
  s.start = now;
  return s.accumulated;
}
