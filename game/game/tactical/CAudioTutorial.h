// The tutorial's narration: the step narrations and the short lines for a step passed, failed or too slow.
#pragma once

#include <array>
#include <string>

#include "game/game/tactical/CAudioNarrator.h"

namespace Game::BK {

class CAudioTutorial {
 public:
  static constexpr int kSetCount = 4;

  explicit CAudioTutorial(const std::string& voicesRoot);
  ~CAudioTutorial();
  CAudioTutorial(const CAudioTutorial&) = delete;
  CAudioTutorial& operator=(const CAudioTutorial&) = delete;

  // set 0 the step narrations, 1 "right", 2 "wrong", 3 "too slow"; pick -1 at random. Seconds played, or -1.
  float Play(int pick, int set);
  void Update(float seconds);
  void StopAll();

  const CSoundList* GetSet(int set) const;
  const CAudioFadingLines& GetLines() const { return m_lines; }

 private:
  std::array<CSoundListPtr, kSetCount> m_sets;
  CAudioFadingLines m_lines;
};

}  // namespace Game::BK
