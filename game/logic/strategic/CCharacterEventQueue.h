// A character's queue of things to say or show: each event type has a priority, a cooldown and a forced
// flag, so that a soldier does not chatter and important remarks push out lesser ones.
#pragma once

#include <cstdint>
#include <vector>

namespace Logic::BK {

class CPlayerListener;

struct CCharacterEvent {
  int32_t type = 0;
  float position[3] = {0.0f, 0.0f, 0.0f};
  int32_t value = -1;
  int32_t secondId = -1;
  int32_t thirdId = -1;  // a third value some reports carry (the observed soldier of a sighting report)
  float delay = 0.0f;
};

void InitCharacterEvent(CCharacterEvent& event, int32_t type, const float position[3], float delay);
void InitCharacterEventAtOrigin(CCharacterEvent& event, int32_t type, float delay);
void InitCharacterEventWithValue(CCharacterEvent& event, int32_t type, const float position[3],
                                 int32_t value);
void InitCharacterEventAtOriginWithValue(CCharacterEvent& event, int32_t type, int32_t value);

struct SCharacterEventType {
  int32_t type;
  int32_t priority;
  float cooldown;  // seconds; 0 or less: none
  bool forced;
};

// The row of a type; types not listed get {priority 0, no cooldown, forced}.
SCharacterEventType GetCharacterEventType(int32_t type);

struct SEventCooldown {
  int32_t type;
  float remaining;
};

class CCharacterEventQueue {
 public:
  void Post(const CCharacterEvent& event);
  // Drops every queued event of type 12 and starts its cooldown.
  void CancelEvent12();
  // Runs the cooldowns and delays down and hands every due event to the listeners in list order.
  void Update(float dt, const std::vector<CPlayerListener*>& listeners);
  void Clear();

  const std::vector<CCharacterEvent>& GetEvents() const { return m_events; }
  const std::vector<SEventCooldown>& GetCooldowns() const { return m_cooldowns; }

 private:
  bool HasCooldown(int32_t type) const;

  std::vector<CCharacterEvent> m_events;
  std::vector<SEventCooldown> m_cooldowns;
};

}  // namespace Logic::BK
