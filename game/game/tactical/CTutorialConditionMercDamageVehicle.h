// A tutorial condition met when the mercenary hit a named vehicle (a target dummy) since the last test of it.
#pragma once

#include <string>
#include <vector>

#include "game/game/tactical/CTutorialCondition.h"

namespace Game::BK {

class CTutorialConditionMercDamageVehicle : public CTutorialConditionMerc {
 public:
  CTutorialConditionMercDamageVehicle(int32_t mode, int32_t mercMode, const std::string& name,
                                      Logic::BK::CVehicle* vehicle)
      : CTutorialConditionMerc(mode, mercMode, name), vehicle(vehicle) {}
  void CollectMarkers(CTutorialContext& context, std::vector<Navigation::CNavPoint>& out) override;
  // Empties the vehicle's attackers: a hit counts for one test only.
  bool TestMerc(Logic::BK::CPlayer& soldier, CTutorialContext& context) override;
  bool HasObjects() const override { return vehicle != nullptr; }
  const char* GetKindName() const override { return "MercDamageVehicle"; }

  Logic::BK::CVehicle* vehicle;  // null when the level lacks it
};

}  // namespace Game::BK
