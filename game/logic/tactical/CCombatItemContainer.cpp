#include "game/logic/tactical/CCombatItemContainer.h"

#include "game/logic/tactical/CCombat.h"

namespace Logic::BK {

CCombatItemContainer::CCombatItemContainer(CCombat& level, const CMatVector3& position,
                                           const Logic::CObject* layout, int32_t containerType, int32_t number,
                                           int32_t lock)
    : CCombatItem(level, ITEMKIND_CONTAINER, position, layout, -1, 6, 0.1f, 0.0f),
      m_container(containerType, level.GetConfigDatabase()),
      m_number(number),
      m_lock(lock) {}

}  // namespace Logic::BK
