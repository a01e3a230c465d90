#include "game/logic/tactical/CCombatItemLadder.h"

namespace Logic::BK {

CCombatItemLadder::CCombatItemLadder(CCombat& level, const CMatVector3& position, const Logic::CObject* layout,
                                     const CMatVector3& lower, const CMatVector3& upper, float yaw)
    : CCombatItem(level, ITEMKIND_LADDER, position, layout, -1, 6, 0.0f, 0.0f),
      m_lower(lower),
      m_upper(upper),
      m_yaw(yaw) {}

}  // namespace Logic::BK
