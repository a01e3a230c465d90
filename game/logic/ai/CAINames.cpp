/*
 * Turns the AI's numeric values into display names through constant tables indexed by those
 * values. The four lookups share one helper that checks the range, so a number outside its table
 * gives an empty string.
 */
#include "game/logic/ai/CAINames.h"

namespace Logic::BK {

namespace {

const char* const kAINamesBrainTypes[BRAIN_TYPE_COUNT] = {
    "Attacker", "BuldingDefender", "AreaDefender", "SelfDefender", "Wanderer", "Militia", "Civilian", "Child",
};

// Entries stand in the order of EBehaviour. One name too many fails to compile; one too few leaves
// a null pointer at the end, which the range check lets through.
const char* const kAINamesBehaviours[BEHAVIOUR_NONE] = {
    "Attack",
    "Berserk",
    "Melee",
    "Grenade",
    "Heal",
    "Call Help",
    "Investigate",
    "Evade Grenade",
    "Defend Location",
    "Stroll Around",
    "Run To/From",
    "Take A Walk",
    "Wander over Map",
    "Beg",
    "Flee",
    "CrouchFrightened",
    "Look At Noise",
    "Tactical Move",
    "Take Cover PreComb",
    "Take Cover",
    "Guard",
    "ReturnToGuardPos",
    "Reload",
    "ChangeArmament",
    "Take AttackPos",
    "EvadeOtherPlayer",
};

const char* const kAINamesAlertLevels[ALERT_LEVEL_COUNT] = {
    "Invalid",
    "Unalerted",
    "HeardSth",
    "NoticedSth",
    "HasHadEnemyContact",
    "SeenDeadAlly",
    "SeenMerc",
    "NearCombat",
    "KnowsEnemyInRange",
    "KnowsEnemyOutRange",
    "FollowingSharedCommand",
    "EnemyContact",
};

const char* const kAINamesObjectStates[kObjectStateCount] = {"default", "open",   "closed",
                                                             "damaged", "active", "xxxxxx"};

// N is deduced from the table: with 26 behaviours, BEHAVIOUR_NONE (26) gives "".
template <int32_t N>
const char* AINamesAt(const char* const (&table)[N], int32_t index) {
  return index >= 0 && index < N ? table[index] : "";
}

}  // namespace

const char* GetBrainTypeName(int32_t type) { return AINamesAt(kAINamesBrainTypes, type); }
const char* GetBehaviourName(int32_t behaviour) { return AINamesAt(kAINamesBehaviours, behaviour); }
const char* GetAlertLevelName(int32_t level) { return AINamesAt(kAINamesAlertLevels, level); }
const char* GetObjectStateName(int32_t state) { return AINamesAt(kAINamesObjectStates, state); }

// The header's extern declaration gives this constant external linkage; const alone would keep it
// local to this file.
const wchar_t* const kUnsetElementText = L"<FILL ME>";

}  // namespace Logic::BK
