// The death of a soldier on a ladder: it falls off backwards, lands, and lies dying, facing away from
// the ladder all the while.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerActionDyingFallLadder : public CPlayerAction {
 public:
  static constexpr float kPushOff = -20.0f;
  static constexpr float kGravity = 80.0f;
  static constexpr float kFastestFall = -150.0f;
  static constexpr float kHorizontalKeep = 0.12f;  // per second
  static constexpr float kLandedTime = 0.9f;
  static constexpr float kLyingTime = 2.4f;

  CPlayerActionDyingFallLadder(CCombat& level, CPlayer& player);

  int32_t Start(CCharacterEventQueue& queue) override;
  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
  int32_t GetInterruptProtection() override;
  int32_t GetPhase() const { return m_phase; }
  const CMatVector3& GetVelocity() const { return m_velocity; }

 private:
  int32_t m_phase = 0;  // 0 falling, 1 landed, 2 lying
  float m_yaw;
  CMatVector3 m_velocity;
};

}  // namespace Logic::BK
