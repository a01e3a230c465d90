#include "game/logic/tactical/CCombatItemDoor.h"

#include "game/logic/level/CObject.h"

namespace Logic::BK {

CCombatItemDoor::CCombatItemDoor(CCombat& level, const Logic::CObject* layout, int32_t number)
    : CCombatItem(level, ITEMKIND_DOOR, layout ? layout->m_position : CMatVector3(), layout, -1, 6, 0.0f, 0.0f),
      m_number(number) {}

bool CCombatItemDoor::GetFootprint(Navigation::CNavFootprintObject& out) const {
  if (!m_layout) return false;
  out.shape = static_cast<int>(m_layout->m_shape);
  out.position = m_layout->m_position;
  out.size = m_layout->m_halfExtent;
  out.yaw = m_layout->GetYaw();
  return true;
}

}  // namespace Logic::BK
