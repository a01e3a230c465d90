// The process's peak resident size, reset at construction (Linux: /proc/self/clear_refs), so a test can
// bound what one step adds to memory at its worst rather than what it keeps.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

class CPeakMemory {
 public:
  CPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
    m_start = Read("VmRSS:");
    m_available = m_start > 0 && Read("VmHWM:") <= m_start + 1024;
  }
  // False where the peak cannot be reset: the caller skips.
  bool IsAvailable() const { return m_available; }
  // KiB the peak rose above the resident size at construction.
  uint64_t GetAddedKiB() const {
    const uint64_t peak = Read("VmHWM:");
    return peak > m_start ? peak - m_start : 0;
  }

 private:
  static uint64_t Read(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
      if (word == key) {
        uint64_t kib = 0;
        status >> kib;
        return kib;
      }
    return 0;
  }
  uint64_t m_start = 0;
  bool m_available = false;
};
