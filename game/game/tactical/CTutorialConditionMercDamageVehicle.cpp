/*
 * Detects hits on a vehicle by searching its list of attackers for the soldier's id. That list
 * belongs to the vehicle and is emptied by each test, so testing changes shared state.
 */
#include "game/game/tactical/CTutorialConditionMercDamageVehicle.h"

#include <algorithm>

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CVehicle.h"

namespace Game::BK {

void CTutorialConditionMercDamageVehicle::CollectMarkers(CTutorialContext&,
                                                         std::vector<Navigation::CNavPoint>& out) {
  if (vehicle != nullptr) out.push_back(MakeMarkerPoint(vehicle->GetPosition()));
}

bool CTutorialConditionMercDamageVehicle::TestMerc(Logic::BK::CPlayer& soldier, CTutorialContext&) {
  if (vehicle == nullptr) return false;
  const std::vector<int32_t>& attackers = vehicle->GetAttackers();
  // The result has to be taken before the clearing, because attackers is a reference to the
  // vehicle's own list.
  const bool hit = std::find(attackers.begin(), attackers.end(), soldier.GetId()) != attackers.end();
  vehicle->ClearAttackers();
  return hit;
}

}  // namespace Game::BK
