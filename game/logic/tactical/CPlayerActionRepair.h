// Repairs the weapon of a soldier (the repairer's own included) with the tool kit in hand: walks up,
// crouches with the weapon away, works for five seconds and rolls; a failed roll starts over.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerActionRepair : public CPlayerAction {
 public:
  CPlayerActionRepair(CCombat& level, CPlayer& player, int32_t target);

  int32_t GetTargetId() override { return m_target; }
  int32_t Start(CCharacterEventQueue& queue) override;
  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Reset(CCharacterEventQueue& queue) override;
  void Cancel(CCharacterEventQueue& queue) override;
  void Notify(CPlayerListener& listener) override;
  int32_t GetTarget() const { return m_target; }
  uint8_t GetStarted() const { return m_started; }

 private:
  // Whether the repairer can work on the target's weapon; an unable repairer or a weapon beyond the kit
  // gets event 65, a target without a damaged weapon none.
  bool IsAble(CCharacterEventQueue& queue) const;

  int32_t m_target;
  uint8_t m_started = 0;  // in place at the target
};

}  // namespace Logic::BK
