/*
 * Flies a rocket in a straight line, one move per Update, and swaps it for an explosion at the
 * first thing its ray meets. Nothing steers it after the constructor has set its direction.
 */
#include "game/logic/tactical/CCombatItemMissile.h"

#include <algorithm>

#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemExplosion.h"
#include "game/logic/tactical/CRaycast.h"

namespace Logic::BK {

CCombatItemMissile::CCombatItemMissile(CCombat& level, int32_t side, int32_t ownerId, int32_t damage,
                                       const CMatVector3& launchPoint, const CMatVector3& aimPoint)
    : CCombatItem(level, ITEMKIND_MISSILE, launchPoint, nullptr, ownerId, side, 0.0f, kLifetime),
      m_damage(damage) {
  // The Z axis is the flight direction.
  m_pose.LookAt(aimPoint, launchPoint, CMatVector3(0, 1, 0));
}

CCombatItemMissile* CCombatItemMissile::Create(CCombat& level, int32_t side, int32_t ownerId, int32_t damage,
                                               const CMatVector3& launchPoint, const CMatVector3& aimPoint) {
  auto* missile = new CCombatItemMissile(level, side, ownerId, damage, launchPoint, aimPoint);
  level.AddCombatItem(missile);
  return missile;
}

bool CCombatItemMissile::Update(float dt) {
  CCombatItem::Update(dt);
  m_parameter -= dt;
  if (m_parameter < 0.0f) return false;
  // Gains 25 a second, so full speed comes after 4 s; at dt = 0.04 each update adds 1.
  if (m_speed < kTopSpeed) m_speed = std::min(kTopSpeed, m_speed + kAcceleration * dt);
  const CMatVector3 d = m_pose.rotation.row[2];
  // Looks a tenth further than the coming move, 55 ahead at speed 50, so that an obstacle between
  // the old place and the new one is met before the rocket moves.
  const CPskRaycastHit hit = CRaycast::TypedRaycast(
      CRaycast::RAY_SAMPLE_LINE, m_ownerId, CRaycast::kSenderSoldier, m_pose.translation, d, 1.1f * m_speed);
  if (!hit.m_hit) {
    // One step of speed units per update, whatever the step's length.
    m_pose.translation += d * m_speed;
    return true;
  }
  CCombatItemExplosion::Create(m_level, m_ownerSide, m_ownerId, hit.m_position, kBlastRadius, m_damage,
                               EXPLOSION_ROCKET);
  return false;
}

}  // namespace Logic::BK
