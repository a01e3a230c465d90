// Turns the soldier toward a point, or toward a body part of another soldier. The soldier's own update
// turns it; this action sets the desired heading and ends once the heading lies within a degree.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerActionRotateTo : public CPlayerAction {
 public:
  enum EMode : int32_t { MODE_POINT = 0, MODE_SOLDIER = 1 };

  CPlayerActionRotateTo(CCombat& level, CPlayer& player, const CMatVector3& point);
  // Toward the soldier's body part (1, the torso, by default).
  CPlayerActionRotateTo(CCombat& level, CPlayer& player, int32_t targetId, int32_t bodyPart = 1);

  int32_t Start(CCharacterEventQueue& queue) override;
  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
  int32_t GetTargetId() override { return m_targetId; }
  const CMatVector3& GetPoint() const { return m_point; }
  int32_t GetMode() const { return m_mode; }
  int32_t GetBodyPart() const { return m_bodyPart; }

 private:
  // 2 facing already, 0 for a gone target or a point on the spot, else 1; angle = the heading wanted.
  int32_t Aim(float& angle);

  CMatVector3 m_point;
  int32_t m_targetId = -1;
  int32_t m_bodyPart = 1;
  int32_t m_mode = MODE_POINT;
};

}  // namespace Logic::BK
