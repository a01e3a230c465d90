// A vehicle of the level (a tank or a target dummy): its id, side and health. Damage, the gun and the
// saved record come with the vehicle rules.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatVector3.h"

namespace Logic::BK {

class CCombat;

class CVehicle {
 public:
  CVehicle(int32_t id, int32_t side, float health, const CMatVector3& position)
      : m_id(id), m_side(side), m_health(health), m_position(position) {}
  virtual ~CVehicle() = default;

  virtual void Update(float, CCombat&) {}
  // Whether the vehicle is fighting, which keeps the level in combat.
  virtual bool IsEngaged() const { return false; }
  // 1 tank, 2 target dummy, 3 plain vehicle.
  virtual int32_t GetKind() const { return 3; }
  // 0 intact, 1 damaged, 2 destroyed.
  int32_t GetState() const { return m_state; }

  int32_t GetId() const { return m_id; }
  int32_t GetSide() const { return m_side; }
  float GetHealth() const { return m_health; }
  const CMatVector3& GetPosition() const { return m_position; }

 protected:
  int32_t m_id;
  int32_t m_side;
  float m_health;
  CMatVector3 m_position;
  int32_t m_state = 0;
};

}  // namespace Logic::BK
