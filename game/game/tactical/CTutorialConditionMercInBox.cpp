/*
 * Tests whether a soldier's position lies in a fixed area and marks that area. The base class
 * chooses the soldiers and, through HasObjects, stops early without an area.
 */
#include "game/game/tactical/CTutorialConditionMercInBox.h"

#include "game/logic/level/CObject.h"
#include "game/logic/tactical/CPlayer.h"

namespace Game::BK {

void CTutorialConditionMercInBox::CollectMarkers(CTutorialContext&, std::vector<Navigation::CNavPoint>& out) {
  if (area != nullptr) out.push_back(MakeMarkerPoint(GetAreaPoint(*area)));
}

bool CTutorialConditionMercInBox::TestMerc(Logic::BK::CPlayer& soldier, CTutorialContext&) {
  return area != nullptr && area->ContainsPoint(soldier.GetPosition());
}

}  // namespace Game::BK
