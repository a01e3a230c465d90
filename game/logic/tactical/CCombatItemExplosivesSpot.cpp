#include "game/logic/tactical/CCombatItemExplosivesSpot.h"

namespace Logic::BK {

CCombatItemExplosivesSpot::CCombatItemExplosivesSpot(CCombat& level, const CMatVector3& position,
                                                     const CMatMatrix33& rotation, const Logic::CObject* layout,
                                                     int32_t pairNumber)
    : CCombatItem(level, ITEMKIND_EXPLOSIVES_SPOT, position, layout, -1, 6, 0.0f, 0.0f),
      m_rotation(rotation),
      m_pairNumber(pairNumber) {}

}  // namespace Logic::BK
