// Times named sections of the frame (the render passes) with the performance counter.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "code_shared/base/CBaseSingleton.h"

class CBaseProfiler : public CBaseSingleton {
 public:
  static CBaseProfiler* Instance();
  void DestroyInstance() override;
  ~CBaseProfiler() override = default;

  // Starts (or restarts, clearing its time) the section.
  void BeginSection(const std::string& name);
  // Adds the time since the section's start (or its last end) and answers the section's accumulated
  // seconds; 0 for a section never begun.
  double EndSection(const std::string& name);

  void SetPaused(bool paused) { m_paused = paused; }
  bool IsPaused() const { return m_paused; }

 private:
  CBaseProfiler() = default;

  struct SSection {
    double start = 0.0;
    float accumulated = 0.0f;
    uint32_t active = 1;
  };

  static double Now();

  std::map<std::string, SSection> m_sections;
  bool m_paused = false;

  static CBaseProfiler* s_instance;
};
