// The player's mercenaries' reactions in a level, the squad-aware posting of their character events,
// and the physics layouts of the combat item kinds that have a body.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class CPskActorLayout;

namespace Logic::BK {

class CCombat;
class CWorldCharacter;
struct CCharacterEvent;

struct CMercenaryRecord {
  bool commented = false;
  float healthRatio = 0.0f;
  int32_t attackerIds[3] = {-1, -1, -1};
  float attackerTimes[3] = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
};

class CHumanReactions {
 public:
  // The per-step comments come with the reaction rules.
  void Update(CCombat&, float) {}
  CMercenaryRecord* FindRecord(const std::string& name);
  CMercenaryRecord& GetOrCreateRecord(const std::string& name) { return m_records[name]; }

 private:
  int32_t m_enemyClass = 0;
  int32_t m_villainState = 3;
  int32_t m_villainId = -1;
  std::map<std::string, CMercenaryRecord> m_records;
};

// Posts a character event; for a mercenary (side 0) deaths and level gains reach its comrades' relations
// and a spotted enemy is told once and not again while the human side has seen it lately.
void PostCharacterEvent(CWorldCharacter& character, CHumanReactions* reactions, CCombat* level,
                        const CCharacterEvent& event);

// The body layout of a combat item kind: smoke (2) and grenades (6); null for the others or without physics.
CPskActorLayout* CreateCombatItemLayout(int32_t kind);

}  // namespace Logic::BK
