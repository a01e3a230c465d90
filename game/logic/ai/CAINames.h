// The AI's vocabulary as the program shows it: brain types, behaviours, alert levels, the states a combat
// item shows, and the text of an interface element whose text was never set.
#pragma once

#include <cstdint>

namespace Logic::BK {

enum EBrainType : int32_t {
  BRAIN_ATTACKER = 0,
  BRAIN_BUILDING_DEFENDER,
  BRAIN_AREA_DEFENDER,
  BRAIN_SELF_DEFENDER,
  BRAIN_WANDERER,
  BRAIN_MILITIA,
  BRAIN_CIVILIAN,
  BRAIN_CHILD,
  BRAIN_TYPE_COUNT,
};

enum EBehaviour : int32_t {
  BEHAVIOUR_ATTACK = 0,
  BEHAVIOUR_BERSERK,
  BEHAVIOUR_MELEE,
  BEHAVIOUR_GRENADE,
  BEHAVIOUR_HEAL,
  BEHAVIOUR_CALL_HELP,
  BEHAVIOUR_INVESTIGATE,
  BEHAVIOUR_EVADE_GRENADE,
  BEHAVIOUR_DEFEND_LOCATION,
  BEHAVIOUR_STROLL_AROUND,
  BEHAVIOUR_RUN_TO_FROM,
  BEHAVIOUR_TAKE_A_WALK,
  BEHAVIOUR_WANDER_OVER_MAP,
  BEHAVIOUR_BEG,
  BEHAVIOUR_FLEE,
  BEHAVIOUR_CROUCH_FRIGHTENED,
  BEHAVIOUR_LOOK_AT_NOISE,
  BEHAVIOUR_TACTICAL_MOVE,
  BEHAVIOUR_TAKE_COVER_PRECOMBAT,
  BEHAVIOUR_TAKE_COVER,
  BEHAVIOUR_GUARD,
  BEHAVIOUR_RETURN_TO_GUARD_POS,
  BEHAVIOUR_RELOAD,
  BEHAVIOUR_CHANGE_ARMAMENT,
  BEHAVIOUR_TAKE_ATTACK_POS,
  BEHAVIOUR_EVADE_OTHER_PLAYER,
  BEHAVIOUR_NONE,  // no behaviour; not a name of the table
};

enum EAlertLevel : int32_t {
  ALERT_INVALID = 0,
  ALERT_UNALERTED,
  ALERT_HEARD_STH,
  ALERT_NOTICED_STH,
  ALERT_HAS_HAD_ENEMY_CONTACT,
  ALERT_SEEN_DEAD_ALLY,
  ALERT_SEEN_MERC,
  ALERT_NEAR_COMBAT,
  ALERT_KNOWS_ENEMY_IN_RANGE,
  ALERT_KNOWS_ENEMY_OUT_RANGE,
  ALERT_FOLLOWING_SHARED_COMMAND,
  ALERT_ENEMY_CONTACT,
  ALERT_LEVEL_COUNT,
};

constexpr int32_t kObjectStateCount = 6;

// The display name of each value; "" for a value outside its table.
const char* GetBrainTypeName(int32_t type);
const char* GetBehaviourName(int32_t behaviour);
const char* GetAlertLevelName(int32_t level);
// "default", "open", "closed", "damaged", "active", "xxxxxx".
const char* GetObjectStateName(int32_t state);

// The text of an interface element whose text was never set.
extern const wchar_t* const kUnsetElementText;

}  // namespace Logic::BK
