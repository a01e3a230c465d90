// Aims at a point before a shot; the aim time comes with the shooting rules.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CWorldCharacter;

// Seconds of aiming by stance (0 to 3, 4 for a pose without stance, 5), the character's weapon and
// attachment and, with a target present, its distance.
float ComputeAimTime(int32_t stance, const CWorldCharacter& character, bool targetPresent, float distance);

class CPlayerActionAim : public CPlayerAction {
 public:
  CPlayerActionAim(CCombat& level, CPlayer& player, const CMatVector3& point);
  // At a body part of another soldier (0 head, 1 torso, 2 and 3 the legs, 5 the whole body).
  CPlayerActionAim(CCombat& level, CPlayer& player, int32_t targetId, int32_t bodyPart);

  int32_t Start(CCharacterEventQueue& queue) override;
  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Reset(CCharacterEventQueue& queue) override;
  void Rewind(float dt) override;
  void Notify(CPlayerListener& listener) override;
  int32_t GetTargetId() override { return m_targetId; }
  const CMatVector3& GetPoint() const { return m_point; }
  int32_t GetBodyPart() const { return m_bodyPart; }
  float GetAimTimeLeft() const { return m_aimTimeLeft; }
  float GetLostSightTime() const { return m_lostSightTime; }
  // The aim time at the target's distance; halved while a guard has been ready long enough.
  float GetAimTime() const;

 private:
  int32_t FailAim(CCharacterEventQueue& queue);

  int32_t m_targetId = -1;
  int32_t m_bodyPart = 4;
  CMatVector3 m_point;
  float m_aimTimeLeft = 0.0f;
  float m_lostSightTime = 0.0f;
};

}  // namespace Logic::BK
