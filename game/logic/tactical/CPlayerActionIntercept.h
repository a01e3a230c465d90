// Walks the soldier to another soldier and keeps following it while it moves. The walk itself comes with
// the movement rules.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerActionGoto.h"

namespace Logic::BK {

class CPlayerActionIntercept : public CPlayerActionGoto {
 public:
  CPlayerActionIntercept(CCombat& level, CPlayer& player, int32_t target, int32_t moveMode, float tolerance);

  int32_t GetTarget() const { return m_target; }

 private:
  int32_t m_target;
};

}  // namespace Logic::BK
