#include "platform/dshow/DShowVideo.h"

#include <sys/stat.h>

#include <chrono>

namespace DShow {
namespace {

double g_duration = 1.0;
Clock g_clock = nullptr;

}  // namespace

bool CVideoPlayer::Open(const std::string& linuxPath) {
  struct stat info;
  m_open = ::stat(linuxPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  m_duration = m_open ? g_duration : 0.0;
  m_stopped = true;
  return m_open;
}

void CVideoPlayer::Play() {
  if (!m_open) return;
  m_start = Now();
  m_stopped = false;
}

void CVideoPlayer::Stop() { m_stopped = true; }

bool CVideoPlayer::IsPlaying() const { return m_open && !m_stopped && Now() - m_start < m_duration; }

void SetPlayDuration(double seconds) { g_duration = seconds; }
double GetPlayDuration() { return g_duration; }
void SetClock(Clock clock) { g_clock = clock; }

double Now() {
  if (g_clock != nullptr) return g_clock();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace DShow
