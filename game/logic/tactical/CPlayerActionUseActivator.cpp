#include "game/logic/tactical/CPlayerActionUseActivator.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionUseActivator::CPlayerActionUseActivator(CCombat& level, CPlayer& player, int32_t target)
    : CPlayerAction(level, player, 1.0f, ACTION_USE_ACTIVATOR), m_target(target) {}

int32_t CPlayerActionUseActivator::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionUseActivator::Notify(CPlayerListener&) {}

}  // namespace Logic::BK
