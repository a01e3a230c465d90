// What completes a quest: a count the world or the running level reports, against the count required.
// Four kinds: an area visited, an NPC killed, a location owned and items carried.
#pragma once

#include <cstdint>
#include <string>

namespace Logic {
class CLevel;
}

namespace Logic::BK {

class CCombat;
class CWorld;
class CWorldCharacter;

class CWorldQuestCondition {
 public:
  // accumulating: counts add up over evaluations; persistent: counted while the quest is not yet taken.
  CWorldQuestCondition(int32_t required, bool accumulating, bool persistent)
      : required(required), accumulating(accumulating), persistent(persistent) {}
  virtual ~CWorldQuestCondition() = default;

  virtual int32_t CountInWorld(CWorld& world) const;
  // levelObjects: the running level's logic objects (may be null).
  virtual int32_t CountInLevel(const Logic::CLevel* levelObjects, CCombat& level) const;
  virtual bool IsMetByCharacter(const CWorldCharacter& character) const;
  virtual bool TakeFromCharacter(CWorldCharacter& character) const;
  virtual bool MatchesKilledNpc(const std::string& name) const;

  const int32_t required;
  const bool accumulating;
  const bool persistent;
};

class CWorldQuestConditionAreaEntered : public CWorldQuestCondition {
 public:
  static constexpr int16_t kAreaObjectType = 7;
  // Soldiers stand on the ground; the area is tested at this height above their feet.
  static constexpr float kRaise = 5.0f;

  CWorldQuestConditionAreaEntered(const std::string& area, int32_t count)
      : CWorldQuestCondition(count, true, false), area(area) {}
  int32_t CountInLevel(const Logic::CLevel* levelObjects, CCombat& level) const override;

  const std::string area;
};

class CWorldQuestConditionNPCKilled : public CWorldQuestCondition {
 public:
  CWorldQuestConditionNPCKilled(const std::string& npc, int32_t count)
      : CWorldQuestCondition(count, true, true), npc(npc) {}
  int32_t CountInLevel(const Logic::CLevel* levelObjects, CCombat& level) const override;
  bool MatchesKilledNpc(const std::string& name) const override;

  const std::string npc;
};

class CWorldQuestConditionOwnLocation : public CWorldQuestCondition {
 public:
  explicit CWorldQuestConditionOwnLocation(int32_t locationId)
      : CWorldQuestCondition(1, false, false), locationId(locationId) {}
  int32_t CountInWorld(CWorld& world) const override;

  const int32_t locationId;
};

class CWorldQuestConditionItems : public CWorldQuestCondition {
 public:
  CWorldQuestConditionItems(int16_t itemId, int32_t count)
      : CWorldQuestCondition(count, false, false), itemId(itemId) {}
  int32_t CountInWorld(CWorld& world) const override;
  bool IsMetByCharacter(const CWorldCharacter& character) const override;
  bool TakeFromCharacter(CWorldCharacter& character) const override;

  const int16_t itemId;
};

// Names of characters compare without regard to case.
bool QuestNamesEqual(const std::string& a, const std::string& b);

}  // namespace Logic::BK
