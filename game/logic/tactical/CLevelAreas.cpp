/*
 * Works out which named areas are triggered, starting from an empty list at each update. A linked
 * door or explosives spot first decides whether its area is active, then soldiers' positions and
 * the human side's sightings decide the rest.
 */
#include "game/logic/tactical/CLevelAreas.h"

#include "game/logic/level/CObject.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CPlayer.h"

namespace Logic::BK {

void CLevelAreas::Update(CCombat& level) {
  m_triggered.clear();
  for (const CLevelAreaEntry& entry : m_areas) {
    if (!entry.area) continue;
    // Without a linked item, or with one of another kind, the area stays active.
    bool active = true;
    if (CCombatItem* item = level.GetCombatItem(entry.linkedItemId)) {
      if (item->GetKind() == ITEMKIND_DOOR)
        active = item->GetState() != 2;
      else if (item->GetKind() == ITEMKIND_EXPLOSIVES_SPOT)
        active = item->GetState() == 3 || item->GetState() == 5;
    }
    if (active && IsTriggered(entry, level)) m_triggered.push_back(entry.area->m_name);
  }
}

bool CLevelAreas::IsTriggered(const CLevelAreaEntry& entry, CCombat& level) {
  level.GetPlayersByRelation(m_scratch, 0, 0);
  for (CPlayer* p : m_scratch)
    if (entry.area->ContainsPoint(p->GetPosition())) return true;
  // An area tied to an item is triggered by the player's side only.
  if (level.GetCombatItem(entry.linkedItemId)) return false;
  // Tests the remembered position, not the live one: a sighting aged 2.9 s still triggers, one
  // aged 3.0 s does not.
  for (const CKnowledgePlayer& r : level.GetHumanKnowledge().GetPlayers()) {
    if (r.side == 0 || r.side == 1 || r.side == 5 || (r.flags & CHARFLAG_DEAD) || r.kind != PERCEIVED_SEEN)
      continue;
    if (r.age < kSightingAge && entry.area->ContainsPoint(r.position)) return true;
  }
  return false;
}

}  // namespace Logic::BK
