// Strikes a soldier (kind 1) or a vehicle (kind 2), once or repeatedly.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerActionMeleeAttack : public CPlayerAction {
 public:
  CPlayerActionMeleeAttack(CCombat& level, CPlayer& player, int32_t target, int32_t kind, bool repeat);

  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
  int32_t GetTarget() const { return m_target; }
  int32_t GetKind() const { return m_kind; }
  bool GetRepeat() const { return m_repeat; }

 private:
  int32_t m_target;
  int32_t m_kind;
  bool m_repeat;
};

}  // namespace Logic::BK
