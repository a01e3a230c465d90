// A switch placed by the level: using it opens every item its marker links.
#pragma once

#include "game/logic/tactical/CCombatItem.h"

namespace Logic::BK {

class CCombatItemActivator : public CCombatItem {
 public:
  CCombatItemActivator(CCombat& level, const Logic::CObject* layout);
  // Enters a new activator into the level at the marker's centre.
  static CCombatItemActivator* Create(CCombat& level, const Logic::CObject* layout);

  // Any request sets the linked items to 1; the activator keeps no state of its own.
  void SetState(int32_t state, int32_t argument) override;
  void GetAccessPoints(std::vector<CCombatItemAccessPoint>& out) override;
  // The level's items the marker links, in the marker's order; links that name no item are skipped.
  std::vector<CCombatItem*> GetLinkedItems() const;
};

}  // namespace Logic::BK
