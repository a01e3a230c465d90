// The level's pending perception events (noises, calls). The level steps the list after it refreshed its
// has-enemies flag; each step ages the three timers of every entry.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatVector3.h"

namespace Logic::BK {

class CCombat;

struct SPerceptionEvent {
  static constexpr int kTimerCount = 3;
  int32_t kind = -1;
  int32_t sourceId = -1;
  CMatVector3 position;
  // Seconds since each of the event's three moments; the largest float means "not yet".
  float timers[kTimerCount] = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
};

class CPerceptionEventList {
 public:
  void Add(const SPerceptionEvent& event) { m_events.push_back(event); }
  // Ages every timer that is below the largest float by dt (seconds of level time).
  void Update(CCombat& level, float dt);
  const std::vector<SPerceptionEvent>& GetEvents() const { return m_events; }

 private:
  std::vector<SPerceptionEvent> m_events;
};

}  // namespace Logic::BK
