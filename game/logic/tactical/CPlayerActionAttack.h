// Fires at a point; the shots come with the shooting rules.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerActionAttack : public CPlayerAction {
 public:
  CPlayerActionAttack(CCombat& level, CPlayer& player, const CMatVector3& point);

  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
  const CMatVector3& GetPoint() const { return m_point; }
  // Once per attack: a worn weapon (condition below 0.9 x Quality) may jam, by the level's generator.
  bool CheckJam();

 private:
  CMatVector3 m_point;
};

}  // namespace Logic::BK
