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

  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
  const CMatVector3& GetPoint() const { return m_point; }

 private:
  CMatVector3 m_point;
};

}  // namespace Logic::BK
