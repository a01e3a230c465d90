// A tutorial condition met while the mercenaries stand inside a named area of the level.
#pragma once

#include <string>
#include <vector>

#include "game/game/tactical/CTutorialCondition.h"

namespace Game::BK {

class CTutorialConditionMercInBox : public CTutorialConditionMerc {
 public:
  CTutorialConditionMercInBox(int32_t mode, int32_t mercMode, const std::string& name,
                              const Logic::CObject* area)
      : CTutorialConditionMerc(mode, mercMode, name), area(area) {}
  void CollectMarkers(CTutorialContext& context, std::vector<Navigation::CNavPoint>& out) override;
  bool TestMerc(Logic::BK::CPlayer& soldier, CTutorialContext& context) override;
  bool HasObjects() const override { return area != nullptr; }
  const char* GetKindName() const override { return "MercInBox"; }

  const Logic::CObject* area;  // null when the level lacks it
};

}  // namespace Game::BK
