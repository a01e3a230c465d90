// Climbs a ladder as steps: stand up, get on, the climb itself, get off, the old stance, the weapon again.
// The direction is fixed when the order is made: toward the end the soldier is farther from.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CCombatItemLadder;

enum EClimbDirection : int32_t { CLIMB_UP = 0, CLIMB_DOWN = 1, CLIMB_UNDECIDED = 2 };

class CPlayerActionClimb : public CPlayerAction {
 public:
  CPlayerActionClimb(CCombat& level, CPlayer& player, int32_t ladderId);

  int32_t Start(CCharacterEventQueue& queue) override;
  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Cancel(CCharacterEventQueue& queue) override;
  void Notify(CPlayerListener& listener) override;
  int32_t GetInterruptProtection() override;
  // Event 16 on this ladder turns the climb round; true when it was consumed.
  bool HandleEvent(int32_t type, int32_t objectId);
  int32_t GetLadderId() const { return m_ladderId; }
  int32_t GetDirection() const { return m_direction; }

 private:
  int32_t m_ladderId;
  CCombatItemLadder* m_ladder = nullptr;
  CMatVector3 m_lower;
  CMatVector3 m_upper;
  int32_t m_direction = CLIMB_UNDECIDED;
};

}  // namespace Logic::BK
