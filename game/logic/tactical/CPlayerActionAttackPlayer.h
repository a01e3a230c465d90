// Fires at a body part of a soldier; a target closer than 15 gets a melee blow instead of shots.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerActionAttack.h"

namespace Logic::BK {

class CPlayerActionAttackPlayer : public CPlayerActionAttack {
 public:
  static constexpr float kCloseRange = 15.0f;

  CPlayerActionAttackPlayer(CCombat& level, CPlayer& player, int32_t target, int32_t bodyPart);

  int32_t GetTargetId() override { return m_target; }
  int32_t Start(CCharacterEventQueue& queue) override;
  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  int32_t GetTarget() const { return m_target; }
  int32_t GetBodyPart() const { return m_bodyPart; }
  bool IsMelee() const { return m_melee != 0; }

 private:
  // Queues the blow in place of the shots when the target stands close.
  bool ApplyCloseRange();

  int32_t m_target;
  int32_t m_bodyPart;
  uint8_t m_melee = 0;
};

}  // namespace Logic::BK
