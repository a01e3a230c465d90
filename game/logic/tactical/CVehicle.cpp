#include "game/logic/tactical/CVehicle.h"

#include <algorithm>

namespace Logic::BK {

CVehicle::CVehicle(int32_t id, const CMatVector3& position, float yaw, int32_t kind, int32_t health, int32_t armour,
                   int32_t reward)
    : CFileObject(kTagVehicle, GetFileObjectVersion(kTagVehicle)),
      m_id(id),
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

bool CVehicle::Save(CBaseStreamOut& out) {
  out << m_side << m_health << m_armour << m_state << m_previousState << uint32_t(m_attackers.size());
  for (int32_t id : m_attackers) out << id;
  return true;
}

bool CVehicle::Load(CBaseStreamIn& in, uint16_t) {
  int32_t side = 0, health = 0, armour = 0, state = 0, previous = 0;
  uint32_t count = 0;
  in >> side >> health >> armour >> state >> previous >> count;
  if (in.HasFailed() || count > in.Remaining() / 4) return false;
  std::vector<int32_t> attackers(count);
  for (int32_t& id : attackers) in >> id;
  if (in.HasFailed()) return false;
  m_side = side;
  m_health = health;
  m_armour = armour;
  m_state = state;
  m_previousState = previous;
  m_attackers = std::move(attackers);
  return true;
}

}  // namespace Logic::BK
