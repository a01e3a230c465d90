// Throws a grenade; the duration by throw comes with the throwing rules.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerActionThrowGrenade : public CPlayerAction {
 public:
  CPlayerActionThrowGrenade(CCombat& level, CPlayer& player, const CMatVector3& throwerPosition, const CMatVector3& target, float value);

  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
  const CMatVector3& GetThrowerPosition() const { return m_throwerPosition; }
  const CMatVector3& GetTarget() const { return m_target; }
  float GetValue() const { return m_value; }

 private:
  CMatVector3 m_throwerPosition;
  CMatVector3 m_target;
  float m_value;
};

}  // namespace Logic::BK
