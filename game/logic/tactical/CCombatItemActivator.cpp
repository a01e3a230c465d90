#include "game/logic/tactical/CCombatItemActivator.h"

#include "game/logic/level/CObject.h"

namespace Logic::BK {

CCombatItemActivator::CCombatItemActivator(CCombat& level, const Logic::CObject* layout)
    : CCombatItem(level, ITEMKIND_ACTIVATOR, layout ? layout->m_position : CMatVector3(), layout, -1, 6, 0.0f,
                  0.0f) {}

}  // namespace Logic::BK
