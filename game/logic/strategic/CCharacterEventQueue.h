// A character's queue of things to say or show: each event type has a priority, a cooldown and a forced
// flag, so that a soldier does not chatter and important remarks push out lesser ones.
#pragma once

#include <cstdint>
#include <vector>

namespace Logic::BK {

class CPlayerListener;

// The character event types the soldier and his actions post. Each action has its own failed, done and
// stopped events at the soldier's position; success, unable and a failed roll are shared by all of them.
enum ECharacterEvent : int32_t {
  CHAREVENT_DYING = 4,
  // A lost contact; one that names a ladder turns the climb on it.
  CHAREVENT_CONTACT_LOST = 16,
  CHAREVENT_DOOR_STAYS_SHUT = 20,
  // A container reached and opened (its combat item's id); the screen opens its looting.
  CHAREVENT_CONTAINER_OPENED = 21,
  // A mate reached to trade items with (his id); the screen opens their exchange.
  CHAREVENT_TRADE = 22,
  CHAREVENT_DISARM_FAILED = 24,
  CHAREVENT_DISARM_DONE = 25,
  CHAREVENT_DISARM_STOPPED = 26,
  CHAREVENT_HEAL_FAILED = 27,
  CHAREVENT_HEAL_DONE = 28,
  CHAREVENT_HEAL_STOPPED = 29,
  CHAREVENT_REPAIR_FAILED = 30,
  CHAREVENT_REPAIR_DONE = 31,
  CHAREVENT_REPAIR_STOPPED = 32,
  CHAREVENT_PLANT_MINE_FAILED = 33,
  CHAREVENT_PLANT_MINE_DONE = 34,
  CHAREVENT_PLANT_MINE_STOPPED = 35,
  CHAREVENT_PLANT_CHARGE_FAILED = 36,
  CHAREVENT_PLANT_CHARGE_DONE = 37,
  CHAREVENT_PLANT_CHARGE_STOPPED = 38,
  CHAREVENT_DOOR_ROLL_FAILED = 39,
  CHAREVENT_DOOR_UNLOCKED = 40,
  CHAREVENT_DOOR_STOPPED = 41,
  CHAREVENT_COMMUNICATE = 46,
  CHAREVENT_EXHAUSTED = 55,
  CHAREVENT_ACTION_SUCCESS = 64,
  CHAREVENT_ACTION_UNABLE = 65,
  CHAREVENT_ACTION_ROLL_FAILED = 66,
  CHAREVENT_CALL_HELP = 76,
};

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
