#include "game/logic/tactical/CCombatItemMissile.h"

#include "game/logic/tactical/CCombat.h"

namespace Logic::BK {

CCombatItemMissile::CCombatItemMissile(CCombat& level, int32_t side, int32_t ownerId, int32_t damage,
                                       const CMatVector3& launchPoint, const CMatVector3& aimPoint)
    : CCombatItem(level, ITEMKIND_MISSILE, launchPoint, nullptr, ownerId, side, 0.0f, kLifetime), m_damage(damage) {
  // The Z axis is the flight direction.
  m_pose.LookAt(aimPoint, launchPoint, CMatVector3(0, 1, 0));
}

CCombatItemMissile* CCombatItemMissile::Create(CCombat& level, int32_t side, int32_t ownerId, int32_t damage,
                                               const CMatVector3& launchPoint, const CMatVector3& aimPoint) {
  auto* missile = new CCombatItemMissile(level, side, ownerId, damage, launchPoint, aimPoint);
  level.AddCombatItem(missile);
  return missile;
}

}  // namespace Logic::BK
