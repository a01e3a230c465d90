// The player's mercenaries' reactions in a level (remarks on thinning enemies, the villain's fall, falling
// health, several attackers at once and the first enemy sighting), the squad-aware posting of their
// character events, and the physics layouts of the combat item kinds that have a body.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "code_shared/base/CBaseSmallObject.h"

class CPskActorLayout;

namespace Logic::BK {

class CCombat;
class CPlayer;
class CWorldCharacter;
struct CCharacterEvent;

// What one mercenary has said and who has lately fired at it; from the small-object pool.
struct CMercenaryRecord : public CBaseSmallValueObject {
  static constexpr float kEmptySlot = 3.4028235e38f;
  static constexpr int32_t kSlotCount = 3;

  // The slot of that attacker is renewed; else the slot with the oldest time (the third on ties with
  // nothing older, then the second, then the first) takes it.
  void RegisterAttacker(int32_t attackerId);
  // Every slot fired within the given seconds.
  bool AllSlotsWithin(float seconds) const;
  void AgeSlots(float dt);

  bool commented = false;  // the first-enemy remark is made
  float healthRatio = 0.0f;
  int32_t attackerIds[kSlotCount] = {-1, -1, -1};
  float attackerTimes[kSlotCount] = {kEmptySlot, kEmptySlot, kEmptySlot};
};

class CHumanReactions {
 public:
  static constexpr float kEventDelay = 0.2f;
  static constexpr float kSpeakerGap = 4.0f;
  static constexpr float kAttackerWindow = 3.0f;
  static constexpr int32_t kVillainUnknown = 3;
  static constexpr int32_t kVillainAbsent = 0;
  static constexpr int32_t kVillainTracked = 1;
  static constexpr int32_t kVillainHandled = 2;
  static const char* const kVillainName;

  // Once per level step, after the players: the enemy count, the villain, every mercenary's health, and
  // the ageing of the attacker slots.
  void Update(CCombat& level, float dt);
  // A shot of attackerId at target: a mercenary with a record fired at by three within 3 s remarks on it.
  void OnShotAt(int32_t attackerId, CPlayer& target);
  // Tells every own soldier's character but this one of a comrade's death (kind 3) or level gain (kind 4).
  static void NotifyComrades(CWorldCharacter& character, CCombat& level, int32_t kind);

  CMercenaryRecord* FindRecord(const std::string& name);
  CMercenaryRecord& GetOrCreateRecord(const std::string& name);
  size_t GetRecordCount() const { return m_records.size(); }
  int32_t GetEnemyClass() const { return m_enemyClass; }
  int32_t GetVillainState() const { return m_villainState; }
  int32_t GetVillainId() const { return m_villainId; }

 private:
  void UpdateEnemyClass(CCombat& level);
  void UpdateVillain(CCombat& level);
  void UpdateHealth(CCombat& level);

  int32_t m_enemyClass = 0;  // 0 no hostile soldier, 1 one to three, 2 four or more
  int32_t m_villainState = kVillainUnknown;
  int32_t m_villainId = -1;
  std::map<std::string, std::unique_ptr<CMercenaryRecord>> m_records;
};

// The character's health points against its Strength (at least 1), from which the health points start.
float GetHealthRatio(const CWorldCharacter& character);

// Posts a character event; for a mercenary (side 0) deaths and level gains reach its comrades' relations
// and a spotted enemy is remarked on once per mercenary and not reported while the human side has seen
// it lately.
void PostCharacterEvent(CWorldCharacter& character, CHumanReactions* reactions, CCombat* level,
                        const CCharacterEvent& event);

// The body layout of a combat item kind: smoke (2) and grenades (6); null for the others or without physics.
CPskActorLayout* CreateCombatItemLayout(int32_t kind);

}  // namespace Logic::BK
