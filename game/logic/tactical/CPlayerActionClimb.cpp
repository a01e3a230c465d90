#include "game/logic/tactical/CPlayerActionClimb.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionClimb::CPlayerActionClimb(CCombat& level, CPlayer& player, int32_t ladderId)
    : CPlayerAction(level, player, 3600.0f, ACTION_CLIMB), m_ladderId(ladderId) {}

int32_t CPlayerActionClimb::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionClimb::Notify(CPlayerListener& listener) {
  listener.OnClimb(true);
}

int32_t CPlayerActionClimb::GetInterruptProtection() { return 1; }

}  // namespace Logic::BK
