// Walks the soldier to a point on its crowd agent. The walk itself comes with the movement rules.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerActionGoto : public CPlayerAction {
 public:
  CPlayerActionGoto(CCombat& level, CPlayer& player, const CMatVector3& destination, int32_t moveMode, float tolerance);

  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
  const CMatVector3& GetDestination() const { return m_destination; }
  int32_t GetMoveMode() const { return m_moveMode; }
  float GetTolerance() const { return m_tolerance; }

 private:
  CMatVector3 m_destination;
  int32_t m_moveMode;
  float m_tolerance;
};

}  // namespace Logic::BK
