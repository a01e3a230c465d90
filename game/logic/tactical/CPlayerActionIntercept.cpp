#include "game/logic/tactical/CPlayerActionIntercept.h"

namespace Logic::BK {

CPlayerActionIntercept::CPlayerActionIntercept(CCombat& level, CPlayer& player, int32_t target, int32_t moveMode,
                                               float tolerance)
    : CPlayerActionGoto(level, player, CMatVector3(), moveMode, tolerance), m_target(target) {}

}  // namespace Logic::BK
