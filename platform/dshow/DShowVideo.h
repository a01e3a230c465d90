// The video player below the interface's video element. Headless it opens any existing file and
// "plays" it for a set time on a clock that tests can replace, so the skip rules above it run exactly.
#pragma once

#include <string>

namespace DShow {

class CVideoPlayer {
 public:
  CVideoPlayer() = default;
  // False when the file does not exist; the player then never plays.
  bool Open(const std::string& linuxPath);
  void Play();
  void Stop();
  bool IsPlaying() const;
  double GetDuration() const { return m_duration; }

 private:
  bool m_open = false;
  bool m_stopped = true;
  double m_start = 0.0;
  double m_duration = 0.0;
};

// The time every opened video plays (seconds; 1.0 at start).
void SetPlayDuration(double seconds);
double GetPlayDuration();
// The clock in seconds the players read; null restores the monotonic clock.
using Clock = double (*)();
void SetClock(Clock clock);
double Now();

}  // namespace DShow
