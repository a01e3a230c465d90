#include "game/logic/tactical/CPlayerActionCallHelp.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionCallHelp::CPlayerActionCallHelp(CCombat& level, CPlayer& player, const CMatVector3& callPosition, int32_t alarmValue)
    : CPlayerAction(level, player, 2.33f, ACTION_CALL_HELP), m_callPosition(callPosition), m_alarmValue(alarmValue) {}

int32_t CPlayerActionCallHelp::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionCallHelp::Notify(CPlayerListener& listener) {
  listener.OnCallHelp();
}

}  // namespace Logic::BK
