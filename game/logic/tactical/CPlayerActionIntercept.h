// Walks the soldier to another soldier and keeps following it while it moves: the Goto's walk with the
// target's position as destination, taken anew on every start and step; it fails once the target is gone.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerActionGoto.h"

namespace Logic::BK {

class CPlayerActionIntercept : public CPlayerActionGoto {
 public:
  CPlayerActionIntercept(CCombat& level, CPlayer& player, int32_t target, int32_t moveMode, float tolerance);

  int32_t Start(CCharacterEventQueue& queue) override;
  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  int32_t GetTarget() const { return m_target; }

 private:
  bool FollowTarget();

  int32_t m_target;
};

}  // namespace Logic::BK
