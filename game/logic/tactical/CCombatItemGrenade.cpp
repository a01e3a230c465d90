#include "game/logic/tactical/CCombatItemGrenade.h"

#include "game/logic/tactical/CCombat.h"

namespace Logic::BK {

CCombatItemGrenade::CCombatItemGrenade(CCombat& level, int32_t grenadeType, int32_t side, int32_t ownerId,
                                       int32_t itemId, const CMatVector3& position)
    : CCombatItem(level, ITEMKIND_GRENADE, position, nullptr, ownerId, side, 0.0f, kDefaultFuse),
      m_grenadeType(grenadeType) {
  m_effectId = itemId;
}

CCombatItemGrenade* CCombatItemGrenade::Create(CCombat& level, int32_t grenadeType, int32_t side, int32_t ownerId,
                                               int32_t itemId, const CMatVector3& position) {
  auto* grenade = new CCombatItemGrenade(level, grenadeType, side, ownerId, itemId, position);
  level.AddCombatItem(grenade);
  return grenade;
}

}  // namespace Logic::BK
