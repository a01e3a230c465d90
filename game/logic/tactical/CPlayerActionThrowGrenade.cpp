#include "game/logic/tactical/CPlayerActionThrowGrenade.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionThrowGrenade::CPlayerActionThrowGrenade(CCombat& level, CPlayer& player, const CMatVector3& throwerPosition, const CMatVector3& target, float value)
    : CPlayerAction(level, player, 1.0f, ACTION_THROW_GRENADE), m_throwerPosition(throwerPosition), m_target(target), m_value(value) {}

int32_t CPlayerActionThrowGrenade::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionThrowGrenade::Notify(CPlayerListener& listener) {
  listener.OnThrowGrenade(0);
}

}  // namespace Logic::BK
