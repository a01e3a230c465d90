#include "game/logic/tactical/CPlayerActionAccessContainer.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionAccessContainer::CPlayerActionAccessContainer(CCombat& level, CPlayer& player, int32_t target)
    : CPlayerAction(level, player, 1.0f, ACTION_ACCESS_CONTAINER), m_target(target) {}

int32_t CPlayerActionAccessContainer::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionAccessContainer::Notify(CPlayerListener&) {}

}  // namespace Logic::BK
