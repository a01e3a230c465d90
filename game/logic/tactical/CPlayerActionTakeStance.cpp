#include "game/logic/tactical/CPlayerActionTakeStance.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionTakeStance::CPlayerActionTakeStance(CCombat& level, CPlayer& player, int32_t stance)
    : CPlayerAction(level, player, 3600.0f, ACTION_CHANGE_STANCE), m_stance(stance) {}

int32_t CPlayerActionTakeStance::Update(float, CCharacterEventQueue&, const CListeners&) { return ACTION_FINISHED; }

void CPlayerActionTakeStance::Notify(CPlayerListener&) {}

}  // namespace Logic::BK
