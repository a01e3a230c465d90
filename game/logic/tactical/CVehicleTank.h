// A tank: heavy armour, a reward for its destroyers, and a gun that hunts hostile soldiers. Its record also
// keeps the turret's yaw.
#pragma once

#include "game/logic/tactical/CTankWeapon.h"
#include "game/logic/tactical/CVehicle.h"

namespace Logic::BK {

class CVehicleTank : public CVehicle {
 public:
  static constexpr int32_t kInitialHealth = 200;
  static constexpr int32_t kInitialArmour = 150;
  static constexpr int32_t kReward = 500;

  CVehicleTank(int32_t id, const CMatVector3& position, float yaw);
  // The state follows the health: damaged below the initial health, destroyed at 0 or below.
  void SetHealth(int32_t health) {
    m_health = health;
    if (m_health < kInitialHealth) m_state = VEHICLE_DAMAGED;
    if (m_health <= 0) m_state = VEHICLE_DESTROYED;
  }

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  CMatVector3 GetTargetPoint() const override { return m_position + CMatVector3(0.0f, 17.0f, 0.0f); }
  bool IsEngaged() const override;
  void Update(float dt, CCombat& level) override;

  float GetTurretYaw() const { return m_weapon.GetTurretYaw(); }
  CTankWeapon& GetWeapon() { return m_weapon; }

 protected:
  bool LoadExtra(CBaseStreamIn& in, uint16_t version) override;
  void SaveExtra(CBaseStreamOut& out) override;

 private:
  CTankWeapon m_weapon;
  float m_loadedTurretYaw = 0.0f;
};

}  // namespace Logic::BK
