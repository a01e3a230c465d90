// A rocket in flight: it looks from its launch point toward its aim point, speeds up to 100 units a step
// and blows up at what it hits; after 10 s without a hit it is gone.
#pragma once

#include "game/logic/tactical/CCombatItem.h"

namespace Logic::BK {

class CCombatItemMissile : public CCombatItem {
 public:
  static constexpr float kLifetime = 10.0f;
  static constexpr float kTopSpeed = 100.0f;
  static constexpr float kAcceleration = 25.0f;
  static constexpr float kBlastRadius = 60.0f;

  CCombatItemMissile(CCombat& level, int32_t side, int32_t ownerId, int32_t damage,
                     const CMatVector3& launchPoint, const CMatVector3& aimPoint);
  static CCombatItemMissile* Create(CCombat& level, int32_t side, int32_t ownerId, int32_t damage,
                                    const CMatVector3& launchPoint, const CMatVector3& aimPoint);

  bool Update(float dt) override;

  int32_t GetDamage() const { return m_damage; }
  float GetSpeed() const { return m_speed; }

 private:
  int32_t m_damage;
  float m_speed = 0.0f;
};

}  // namespace Logic::BK
