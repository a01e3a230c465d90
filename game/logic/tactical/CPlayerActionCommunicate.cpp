#include "game/logic/tactical/CPlayerActionCommunicate.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionCommunicate::CPlayerActionCommunicate(CCombat& level, CPlayer& player, int32_t target)
    : CPlayerAction(level, player, 3.0f, ACTION_COMMUNICATE), m_target(target) {}

int32_t CPlayerActionCommunicate::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionCommunicate::Notify(CPlayerListener&) {}

}  // namespace Logic::BK
