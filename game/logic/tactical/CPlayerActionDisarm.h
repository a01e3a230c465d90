// Disarms a mine lying in the level: walks up, crouches with the weapon away, works and rolls; the
// soldier gets the mine as an item. A failed roll starts over with another charge of the kit.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CCombatItem;

class CPlayerActionDisarm : public CPlayerAction {
 public:
  CPlayerActionDisarm(CCombat& level, CPlayer& player, int32_t target);

  int32_t Start(CCharacterEventQueue& queue) override;
  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Reset(CCharacterEventQueue& queue) override;
  void Cancel(CCharacterEventQueue& queue) override;
  void Notify(CPlayerListener& listener) override;
  int32_t GetTargetId() override { return m_target; }
  int32_t GetTarget() const { return m_target; }

 private:
  bool IsAble(CCombatItem& mine) const;

  int32_t m_target;
};

}  // namespace Logic::BK
