#include "game/logic/tactical/CPlayerActionTrade.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionTrade::CPlayerActionTrade(CCombat& level, CPlayer& player, int32_t target)
    : CPlayerAction(level, player, 3.0f, ACTION_TRADE), m_target(target) {}

int32_t CPlayerActionTrade::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionTrade::Notify(CPlayerListener&) {}

}  // namespace Logic::BK
