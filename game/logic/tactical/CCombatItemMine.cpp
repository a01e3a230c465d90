#include "game/logic/tactical/CCombatItemMine.h"

namespace Logic::BK {

CCombatItemMine::CCombatItemMine(CCombat& level, const CMatVector3& position, int32_t ownerSide, int32_t ownerId,
                                 int32_t itemId)
    : CCombatItem(level, ITEMKIND_MINE, position, nullptr, ownerId, ownerSide, 0.5f, 0.0f), m_itemId(itemId) {}

}  // namespace Logic::BK
