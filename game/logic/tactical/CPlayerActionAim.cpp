#include "game/logic/tactical/CPlayerActionAim.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionAim::CPlayerActionAim(CCombat& level, CPlayer& player, const CMatVector3& point)
    : CPlayerAction(level, player, 3600.0f, ACTION_AIM), m_point(point) {}

int32_t CPlayerActionAim::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionAim::Notify(CPlayerListener& listener) {
  listener.OnIdle();
}

}  // namespace Logic::BK
