// Guards a direction: the soldier turns to it, watches all around with a perception of its own, fires on the
// best enemy it finds and turns back when it drifts. It never finishes by itself.
#pragma once

#include <memory>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerPerception;

class CPlayerActionGuard : public CPlayerAction {
 public:
  static constexpr float kDriftLimit = 0.017453292f;  // one degree

  CPlayerActionGuard(CCombat& level, CPlayer& player);
  ~CPlayerActionGuard() override;

  int32_t Start(CCharacterEventQueue& queue) override;
  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
  float GetGuardYaw() const { return m_guardYaw; }

 private:
  // The point 10 ahead in the guard direction.
  CMatVector3 GetGuardPoint() const;

  float m_guardYaw;
  std::unique_ptr<CPlayerPerception> m_perception;
};

}  // namespace Logic::BK
