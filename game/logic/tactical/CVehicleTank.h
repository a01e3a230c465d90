// A tank of the level: health 200 and armour 150 at first; its state follows its health (1 damaged below
// the initial health, 2 destroyed at 0 or below). The gun and damage rules come with the vehicle rules.
#pragma once

#include "game/logic/tactical/CVehicle.h"

namespace Logic::BK {

class CVehicleTank : public CVehicle {
 public:
  static constexpr int32_t kKind = 1;
  static constexpr float kInitialHealth = 200.0f;
  static constexpr float kArmour = 150.0f;

  CVehicleTank(int32_t id, const CMatVector3& position, float yaw)
      : CVehicle(id, 2, kInitialHealth, position), m_yaw(yaw) {}

  int32_t GetKind() const override { return kKind; }
  float GetArmour() const { return kArmour; }
  float GetYaw() const { return m_yaw; }
  void SetHealth(float health) {
    m_health = health;
    if (m_health < kInitialHealth) m_state = 1;
    if (m_health < 1.0f) m_state = 2;
  }

 private:
  float m_yaw;
};

}  // namespace Logic::BK
