// A tank's gun: picks the hostile soldier it sees best for its distance, turns the turret toward it, waits
// a second, fires a launcher grenade on a 5-degree arc and reloads.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatVector3.h"

namespace Logic::BK {

class CCombat;

enum ETankWeaponState : int32_t {
  TANKGUN_AIM = 0,
  TANKGUN_DELAY = 1,
  TANKGUN_FIRE = 2,
  TANKGUN_RELOAD = 3,
  TANKGUN_DESTROYED = 4,
  TANKGUN_DEAD = 5,
};

class CTankWeapon {
 public:
  static constexpr float kMinRange = 100.0f;
  static constexpr float kMaxRange = 700.0f;
  static constexpr float kTurnRate = 0.15707964f;  // radians per second
  static constexpr float kAimTolerance = 0.0174533f;
  static constexpr float kLostSightSeconds = 2.0f;
  static constexpr float kAimDelay = 1.0f;
  static constexpr float kReloadSeconds = 4.0f;
  static constexpr float kElevation = 0.08726646f;  // 5 degrees

  CTankWeapon(const CMatVector3& tankPosition, float yaw);

  void Update(CCombat& level, float dt);
  // The character id of the best target, or -1.
  int32_t SelectTarget(CCombat& level) const;
  // The muzzle for a horizontal unit direction.
  CMatVector3 GetMuzzlePoint(const CMatVector3& direction) const;

  int32_t GetState() const { return m_state; }
  void SetState(int32_t state) { m_state = state; }
  float GetTurretYaw() const { return m_turretYaw; }
  void SetTurretYaw(float yaw) { m_turretYaw = yaw; }
  float GetTimer() const { return m_timer; }
  int32_t GetTargetId() const { return m_targetId; }
  const CMatVector3& GetTargetPoint() const { return m_targetPoint; }
  const CMatVector3& GetTurretPosition() const { return m_turretPosition; }

 private:
  void Fire(CCombat& level);

  int32_t m_side = 2;
  CMatVector3 m_turretPosition;
  float m_turretYaw;
  int32_t m_state = TANKGUN_AIM;
  float m_timer = 0.0f;
  int32_t m_targetId = -1;
  CMatVector3 m_targetPoint;
};

}  // namespace Logic::BK
