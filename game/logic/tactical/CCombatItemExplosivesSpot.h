// One of the two spots of a wall that charges can blow open, with the number of its pair. Arming and the
// blast come with the explosives rules; state 5 is blown.
#pragma once

#include "code_shared/base/CMatMatrix33.h"
#include "game/logic/tactical/CCombatItem.h"

namespace Logic::BK {

class CCombatItemExplosivesSpot : public CCombatItem {
 public:
  CCombatItemExplosivesSpot(CCombat& level, const CMatVector3& position, const CMatMatrix33& rotation,
                            const Logic::CObject* layout, int32_t pairNumber);

  int32_t GetPairNumber() const { return m_pairNumber; }
  const CMatMatrix33& GetRotation() const { return m_rotation; }

 private:
  CMatMatrix33 m_rotation;
  int32_t m_pairNumber;
};

}  // namespace Logic::BK
