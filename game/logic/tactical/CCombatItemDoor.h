// A door of the level, created from its marker; closed (state 2) at first. Opening, closing, locks and
// the navigation flags under it come with the door rules.
#pragma once

#include "engine/physics/navigation/CNavMesh.h"
#include "game/logic/tactical/CCombatItem.h"

namespace Logic::BK {

class CCombatItemDoor : public CCombatItem {
 public:
  CCombatItemDoor(CCombat& level, const Logic::CObject* layout, int32_t number);

  int32_t GetNumber() const { return m_number; }
  // The marker's footprint as the navigation mesh tests it; false without a marker.
  bool GetFootprint(Navigation::CNavFootprintObject& out) const;

 private:
  int32_t m_number;
};

}  // namespace Logic::BK
