#include "game/logic/tactical/CVehicleTank.h"

#include <cmath>

namespace Logic::BK {

CVehicleTank::CVehicleTank(int32_t id, const CMatVector3& position, float yaw)
    : CVehicle(id, position, yaw, VEHICLE_TANK, kInitialHealth, kInitialArmour, kReward),
      m_weapon(position, yaw) {}

bool CVehicleTank::IsEngaged() const {
  const int32_t state = m_weapon.GetState();
  if (state == TANKGUN_DESTROYED || state == TANKGUN_DEAD) return false;
  return !(state == TANKGUN_AIM && m_weapon.GetTargetId() == -1);
}

void CVehicleTank::Update(float dt, CCombat& level) {
  m_weapon.Update(level, dt);
  if (m_health < 1 && m_weapon.GetState() != TANKGUN_DESTROYED && m_weapon.GetState() != TANKGUN_DEAD)
    m_weapon.SetState(TANKGUN_DESTROYED);
  // The shared award of the destroyers runs after the gun, as for any vehicle.
  CVehicle::Update(dt, level);
}

bool CVehicleTank::LoadExtra(CBaseStreamIn& in, uint16_t version) {
  m_loadedTurretYaw = m_weapon.GetTurretYaw();
  if (version < 2) return true;
  float yaw = 0.0f;
  in >> yaw;
  // A turret yaw that is no angle would keep the gun aiming for ever.
  if (in.HasFailed() || !std::isfinite(yaw)) return false;
  m_loadedTurretYaw = yaw;
  return true;
}

bool CVehicleTank::Load(CBaseStreamIn& in, uint16_t version) {
  if (!CVehicle::Load(in, version)) return false;
  m_weapon.SetTurretYaw(m_loadedTurretYaw);
  if (m_health < 1) m_weapon.SetState(TANKGUN_DEAD);
  return true;
}

void CVehicleTank::SaveExtra(CBaseStreamOut& out) { out << m_weapon.GetTurretYaw(); }

}  // namespace Logic::BK
