#include "game/logic/tactical/CPlayerActionDisarm.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionDisarm::CPlayerActionDisarm(CCombat& level, CPlayer& player, int32_t target)
    : CPlayerAction(level, player, 6.17f, ACTION_DISARM), m_target(target) {}

int32_t CPlayerActionDisarm::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionDisarm::Notify(CPlayerListener& listener) {
  listener.OnDisarm(m_duration);
}

}  // namespace Logic::BK
