// A ladder between two walkable levels: its lower and upper climbing points and its facing. Occupation
// and the climber's agent hand-over come with the ladder rules.
#pragma once

#include "game/logic/tactical/CCombatItem.h"

namespace Logic::BK {

class CCombatItemLadder : public CCombatItem {
 public:
  CCombatItemLadder(CCombat& level, const CMatVector3& position, const Logic::CObject* layout,
                    const CMatVector3& lower, const CMatVector3& upper, float yaw);

  const CMatVector3& GetLowerPoint() const { return m_lower; }
  const CMatVector3& GetUpperPoint() const { return m_upper; }
  float GetYaw() const { return m_yaw; }

 private:
  CMatVector3 m_lower;
  CMatVector3 m_upper;
  float m_yaw;
};

}  // namespace Logic::BK
