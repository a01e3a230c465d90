// The narrator of the strategic map: eleven messages; a new message fades out the one it replaces.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "game/game/tactical/CAudioSounds.h"

namespace Game::BK {

// The recording that speaks now and the replaced ones that still fade out (4 volume per second).
class CAudioFadingLines {
 public:
  static constexpr float kFadePerSecond = 4.0f;

  // Makes sound current: a current recording that still plays starts to fade; the new one plays at full
  // volume. keepFading: the new recording stays in the fade list when it was there.
  float Start(CSndSound* sound, bool keepFading);
  void Update(float seconds);
  // Stops the current recording and every fading one.
  void StopAll();

  CSndSound* GetCurrent() const { return m_current; }
  const std::vector<CSndSound*>& GetFading() const { return m_fading; }

 private:
  CSndSound* m_current = nullptr;
  std::vector<CSndSound*> m_fading;
};

class CAudioNarrator {
 public:
  static constexpr int kMessageCount = 11;

  explicit CAudioNarrator(const std::string& voicesRoot);
  ~CAudioNarrator();
  CAudioNarrator(const CAudioNarrator&) = delete;
  CAudioNarrator& operator=(const CAudioNarrator&) = delete;

  // A recording of the message drawn at random; seconds played, -1 when it plays already, is the current
  // one or the message has none.
  float Play(int message);
  void Update(float seconds);

  const CSoundList* GetMessages(int message) const;
  const CAudioFadingLines& GetLines() const { return m_lines; }

 private:
  std::array<CSoundListPtr, kMessageCount> m_messages;
  CAudioFadingLines m_lines;
};

}  // namespace Game::BK
