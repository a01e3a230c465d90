// A tank: heavy armour, a reward for its destroyers, and a gun that hunts hostile soldiers. Its record also
// keeps the turret's yaw.
#pragma once

#include "game/logic/tactical/CTankWeapon.h"
#include "game/logic/tactical/CVehicle.h"

namespace Logic::BK {

class CVehicleTank : public CVehicle {
 public:
  CVehicleTank(int32_t id, const CMatVector3& position, float yaw);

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
