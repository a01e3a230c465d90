#include "game/logic/tactical/CPlayerActionGoto.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionGoto::CPlayerActionGoto(CCombat& level, CPlayer& player, const CMatVector3& destination, int32_t moveMode, float tolerance)
    : CPlayerAction(level, player, 3600.0f, ACTION_GOTO), m_destination(destination), m_moveMode(moveMode), m_tolerance(tolerance) {}

int32_t CPlayerActionGoto::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionGoto::Notify(CPlayerListener&) {}

}  // namespace Logic::BK
