// Plants the mine in the soldier's hands at a point: walks up, crouches with the weapon away, works and
// rolls; a failed roll starts over. The planted mine is known to the planter at once.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CItemDescription;

class CPlayerActionPlantMine : public CPlayerAction {
 public:
  CPlayerActionPlantMine(CCombat& level, CPlayer& player, const CMatVector3& point);

  int32_t Start(CCharacterEventQueue& queue) override;
  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Reset(CCharacterEventQueue& queue) override;
  void Cancel(CCharacterEventQueue& queue) override;
  void Notify(CPlayerListener& listener) override;
  const CMatVector3& GetPoint() const { return m_point; }

 private:
  // The item in the hands when the soldier can plant it, else null.
  const CItemDescription* GetUsableMine() const;

  CMatVector3 m_point;
};

}  // namespace Logic::BK
