#include "game/logic/tactical/CVehicle.h"

#include <algorithm>

namespace Logic::BK {

CVehicle::CVehicle(int32_t id, const CMatVector3& position, float yaw, int32_t kind, int32_t health, int32_t armour,
                   int32_t reward)
    : m_id(id),
      m_kind(kind),
      m_position(position),
      m_yaw(yaw),
      m_initialHealth(health),
      m_initialArmour(armour),
      m_reward(reward),
      m_health(health),
      m_armour(armour) {}

void CVehicle::TakeDamage(int32_t attackerId, int32_t damage, int32_t damageType) {
  if (damageType == 0) {
    const int64_t rest = static_cast<int64_t>(damage) - m_armour;
    if (rest > 0) {
      // Held in 64 bits so that a dummy's huge health cannot wrap below its minimum.
      m_health = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, static_cast<int64_t>(m_health) - rest));
      if (attackerId != -1 && std::find(m_attackers.begin(), m_attackers.end(), attackerId) == m_attackers.end())
        m_attackers.push_back(attackerId);
    }
  }
  if (m_health < m_initialHealth) m_state = VEHICLE_DAMAGED;
  if (m_health <= 0) m_state = VEHICLE_DESTROYED;
}

}  // namespace Logic::BK
