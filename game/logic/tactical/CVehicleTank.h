// A tank of the level: health 200 and armour 150 at first. The gun and its rules come with the vehicle
// rules.
#pragma once

#include "game/logic/tactical/CVehicle.h"

namespace Logic::BK {

class CVehicleTank : public CVehicle {
 public:
  static constexpr int32_t kInitialHealth = 200;
  static constexpr int32_t kInitialArmour = 150;

  CVehicleTank(int32_t id, const CMatVector3& position, float yaw)
      : CVehicle(id, position, yaw, VEHICLE_TANK, kInitialHealth, kInitialArmour) {}

  // The state follows the health: damaged below the initial health, destroyed at 0 or below.
  void SetHealth(int32_t health) {
    m_health = health;
    if (m_health < kInitialHealth) m_state = VEHICLE_DAMAGED;
    if (m_health <= 0) m_state = VEHICLE_DESTROYED;
  }
};

}  // namespace Logic::BK
