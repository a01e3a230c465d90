// One person of the game world (mercenary, defender, trader, civilian or any other NPC): attributes and
// skills, health and stamina with their lasting damage, injuries and bleeding, dying, stun and gas, morale
// and relations, and the rules that turn these numbers into chances, ranges and damage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code_shared/base/CMatVector2.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CFileObject.h"
#include "game/logic/strategic/CWorldCharacterExperience.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"
#include "game/logic/strategic/CWorldCharacterStatistics.h"

class CBaseRandom;

namespace Logic::BK {

struct CCharacterDefinition;
struct CGameOptions;
struct CPerceptionConfig;
class CConfigDatabase;
class CNetwork;
class CPlayerListener;

enum ECharacterFlags : uint32_t {
  CHARFLAG_DYING = 0x2,
  CHARFLAG_DEAD = 0x4,
  CHARFLAG_INJURED = 0x8,
  CHARFLAG_BLEEDING = 0x10,
  CHARFLAG_STUNNED = 0x20,
  CHARFLAG_MAY_WOUND = 0x40,
  CHARFLAG_KEPT_ALIVE = 0x80,
  CHARFLAG_MAY_JOIN = 0x100,
  CHARFLAG_GENERIC = 0x200,
  CHARFLAG_OVERLOADED = 0x400,
};

enum ECharacterTrait : int32_t {
  TRAIT_LONER = 16,
  TRAIT_TEAM_PLAYER = 17,
  TRAIT_MACHO = 18,
  TRAIT_AMAZON = 19,
  TRAIT_NIGHT_OPS = 20,
  TRAIT_NIGHTBLIND = 21,
  TRAIT_DEATH_WISH = 22,
  TRAIT_WIMP = 23,
  TRAIT_UNTOUCHED = 24,
  TRAIT_SHORT_SIGHTED = 25,
  TRAIT_NUDIST = 26,
  TRAIT_RUNNER = 28,
  TRAIT_OVERWEIGHT = 29,
};

// What GetDerivedValue derives, by its first argument. The chances (heal to charge) take the equipped item
// and the task's difficulty.
enum EDerivedValue : int32_t {
  DERIVED_HEARING_DISTANCE = 0,
  DERIVED_VIEW_DISTANCE = 1,
  DERIVED_HALF_VIEW_ANGLE = 2,
  DERIVED_CLUMSINESS = 3,
  DERIVED_ACTION_SPEED = 4,
  DERIVED_CARRYING_CAPACITY = 5,  // grams
  DERIVED_STRENGTH_AND_AGILITY = 6,
  DERIVED_THROW_SPEED = 7,
  DERIVED_WEAPON_RANGE = 8,
  DERIVED_AIMING = 9,
  DERIVED_STEALTH = 10,
  DERIVED_HEAL_CHANCE = 11,
  DERIVED_REPAIR_CHANCE = 12,
  DERIVED_DISARM_CHANCE = 13,
  DERIVED_PICK_CHANCE = 14,
  DERIVED_FORCE_CHANCE = 15,
  DERIVED_HOLDS_ITEM = 16,  // 100 when the equipped item's id is trunc(d)
  DERIVED_MINE_CHANCE = 17,
  DERIVED_CHARGE_CHANCE = 18,
};

class CWorldCharacter : public CFileObject {
 public:
  static constexpr float kDeadHealth = 1.1920929e-7f;

  CWorldCharacter(const CCharacterDefinition& definition, const uint32_t* clock,
                  const CPerceptionConfig* perception, CBaseRandom* random, const CGameOptions* options,
                  CNetwork* network, const CConfigDatabase* database, int32_t playerId);

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  bool HasTrait(int32_t trait) const;
  int32_t GetConditionBase(int32_t pool) const;
  int32_t GetConditionMaximum(int32_t pool) const;
  int32_t GetRoundedPoints(int32_t pool) const;
  bool HasLockoutTime() const { return stunTimer > 0.0f; }
  // Attribute 0..4 less its penalty, not below 0; a skill 5..9 as it is.
  int32_t GetEffectiveValue(int32_t index) const;
  int32_t GetMoraleLevel() const;
  void ApplyMoraleModifier(uint32_t& value) const;
  // kind: an EDerivedValue; d: the task's difficulty for the chances (may be null); 0 for an unknown kind.
  float GetDerivedValue(int32_t kind, const float* d) const;
  int32_t RollCheck(int32_t kind, const float* d);
  void TakeDamage(int32_t zone, uint32_t& amount, uint32_t& flags, float armourFactor, int32_t damageType);
  void ApplyInjury(int32_t index);
  void RestoreCondition(int32_t pool, float amount);
  void CureInjuries();
  void AddHealth(float amount);
  void Update(float dt, int32_t actionKind, int32_t moveMode, bool hasEnemies);
  void UpdateOnMap(bool travelling);
  void NotifyRelation(const CWorldCharacter& other, int32_t kind);
  float GetCombatStrength() const;
  bool QualifiesForSquadGrowth() const;

  // Also the statistics' owner flag: only side 0 reports.
  void SetSide(int32_t side);
  int32_t GetSide() const { return m_side; }
  const CCharacterDefinition& GetDefinition() const { return *m_definition; }

  static void PostEvent(CCharacterEventQueue& queue, const CCharacterEvent& event) { queue.Post(event); }
  static void CancelEvent12(CCharacterEventQueue& queue) { queue.CancelEvent12(); }
  static void UpdateEvents(CCharacterEventQueue& queue, float dt,
                           const std::vector<CPlayerListener*>& listeners) {
    queue.Update(dt, listeners);
  }
  static void ClearEvents(CCharacterEventQueue& queue) { queue.Clear(); }

  // The state the rules and screens read and change directly.
  CCharacterEventQueue events;
  CWorldCharacterStatistics statistics;
  CWorldCharacterExperience experience;
  CWorldCharacterInventory inventory;
  int32_t fireMode = 0;
  int32_t playerId;
  std::string name;
  uint32_t flags = 0;
  float health = 0.0f;
  float stamina = 0.0f;
  int32_t values[10] = {};  // Agility, Dexterity, Strength, Wisdom, Perception, then the five skills
  float healthDamage = 0.0f;
  float fatigue = 0.0f;
  int32_t penalties[5] = {};
  int32_t bleeding = 0;
  float staminaRestTimer = 0.0f;
  float bleedingTimer = 0.0f;
  float dyingTimer = 0.0f;
  float stunTimer = 0.0f;
  float gasExposure = 0.0f;
  float gasDamageTimer = 0.0f;
  float gasBuildUp = 0.0f;
  int32_t relations[3][2] = {};            // hated, disliked, liked; by name slot
  std::vector<std::string> squadMates[3];  // by the mates' definition gender

  // A gas mask (clothing of property 1) in the glasses slot.
  bool WearsGasMask() const;

 private:
  int32_t GetRequiredSkill(int32_t itemType) const;
  int32_t GetItemChance(int32_t kind, const float* d) const;
  int32_t Roll100();
  int32_t GetDeathRule() const;

  const CCharacterDefinition* m_definition;
  const uint32_t* m_clock;
  const CPerceptionConfig* m_perception;
  CBaseRandom* m_random;
  int32_t m_side;
};

CMatVector2 DirectionFromAngle(float angle);
// "First Last" for gender 0 and 1 of name set 0 or 1; other genders get the last name alone.
std::string PickRandomName(int32_t nameSet, CBaseRandom& random, int32_t gender);

}  // namespace Logic::BK
