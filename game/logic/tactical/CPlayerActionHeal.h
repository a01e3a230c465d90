// A medic treats a soldier (itself included): walks up, crouches with the weapon away, treats for five
// seconds and rolls; a failed roll starts the treatment over with another charge of the kit.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CItemDescription;

class CPlayerActionHeal : public CPlayerAction {
 public:
  CPlayerActionHeal(CCombat& level, CPlayer& player, int32_t target);

  int32_t GetTargetId() override { return m_target; }
  int32_t Start(CCharacterEventQueue& queue) override;
  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Reset(CCharacterEventQueue& queue) override;
  void Cancel(CCharacterEventQueue& queue) override;
  void Notify(CPlayerListener& listener) override;
  int32_t GetTarget() const { return m_target; }
  uint8_t GetStarted() const { return m_started; }

 private:
  // The medical kit in hand when the healer can use it, else null.
  const CItemDescription* GetUsableKit() const;

  int32_t m_target;
  uint8_t m_started = 0;  // in place at the patient
};

}  // namespace Logic::BK
