// Attacks a soldier again and again until it is down.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerActionAttackRepeated : public CPlayerAction {
 public:
  CPlayerActionAttackRepeated(CCombat& level, CPlayer& player, int32_t target, int32_t bodyPart);

  int32_t GetTargetId() override { return m_target; }
  int32_t Start(CCharacterEventQueue& queue) override;
  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
  int32_t GetTarget() const { return m_target; }
  int32_t GetBodyPart() const { return m_bodyPart; }

 private:
  // Kept as an id and looked up on every update, so a soldier removed from the level ends the
  // order instead of leaving a stale pointer.
  int32_t m_target;
  // Used for the shots; the melee step is queued without it.
  int32_t m_bodyPart;
};

}  // namespace Logic::BK
