/*
 * Counts how far a quest condition has come, taking its numbers from the squads and locations of
 * the world or from the soldiers and the dead of a running level. The base class gives neutral
 * answers, and each kind overrides just the questions that concern it. The quest manager adds the
 * world count to the level count, so a kind that answers one of them leaves the other at 0. The
 * character methods serve the hand-in: one tests what is asked, another takes it.
 */
#include "game/logic/strategic/CWorldQuestCondition.h"

#include <vector>

#include "code_shared/base/CMatMath.h"
#include "game/logic/level/CLevel.h"
#include "game/logic/level/CObject.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"

namespace Logic::BK {

bool QuestNamesEqual(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Folds only A to Z, so the result does not depend on the locale; other bytes must match
    // exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

int32_t CWorldQuestCondition::CountInWorld(CWorld&) const { return 0; }
int32_t CWorldQuestCondition::CountInLevel(const Logic::CLevel*, CCombat&) const { return 0; }
// True, so that a condition with nothing to ask of the character does not block the hand-in.
bool CWorldQuestCondition::IsMetByCharacter(const CWorldCharacter&) const { return true; }
bool CWorldQuestCondition::TakeFromCharacter(CWorldCharacter&) const { return false; }
bool CWorldQuestCondition::MatchesKilledNpc(const std::string&) const { return false; }

int32_t CWorldQuestConditionAreaEntered::CountInLevel(const Logic::CLevel* levelObjects,
                                                      CCombat& level) const {
  if (!levelObjects) return 0;
  std::vector<Logic::CObject*> areas;
  if (levelObjects->GetObjectsByName(kAreaObjectType, area, areas) == 0) return 0;
  std::vector<CPlayer*> own;
  level.GetOwnPlayers(own);
  int64_t inside = 0;
  for (const Logic::CObject* object : areas) {
    for (const CPlayer* soldier : own) {
      CMatVector3 raised = soldier->GetPosition();
      raised.y += kRaise;
      // Counts pairs: a soldier inside two areas of the same name adds 2.
      if (object->ContainsPoint(raised)) ++inside;
    }
  }
  return SaturateToInt<int32_t>(inside);
}

int32_t CWorldQuestConditionNPCKilled::CountInLevel(const Logic::CLevel*, CCombat& level) const {
  int32_t count = 0;
  for (const std::string& dead : level.GetDeadNames()) {
    if (QuestNamesEqual(dead, npc)) ++count;
  }
  return count;
}

bool CWorldQuestConditionNPCKilled::MatchesKilledNpc(const std::string& name) const {
  return QuestNamesEqual(name, npc);
}

int32_t CWorldQuestConditionOwnLocation::CountInWorld(CWorld& world) const {
  const CWorldObjectLocation* location = world.GetWorldMap().GetLocations().FindLocationById(locationId);
  // An unknown id counts as not owned.
  return location && (location->side == 0 || location->side == 1) ? 1 : 0;
}

int32_t CWorldQuestConditionItems::CountInWorld(CWorld& world) const {
  int64_t count = 0;
  for (const auto& squad : world.GetTroops().GetPlayerSquads()) {
    for (const CWorldObjectPlayer* member : squad->members)
      count += member->character.inventory.CountItem(itemId);
  }
  return SaturateToInt<int32_t>(count);
}

bool CWorldQuestConditionItems::IsMetByCharacter(const CWorldCharacter& character) const {
  // One character must carry the full number, while CountInWorld sums over the player's squads:
  // with 5 required, members holding 3 and 2 meet the quest, yet neither can hand it in.
  return character.inventory.CountItem(itemId) >= required;
}

bool CWorldQuestConditionItems::TakeFromCharacter(CWorldCharacter& character) const {
  return character.inventory.RemoveItems(itemId, required) == required;
}

}  // namespace Logic::BK
