#include "game/logic/tactical/CPlayerActionAttack.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionAttack::CPlayerActionAttack(CCombat& level, CPlayer& player, const CMatVector3& point)
    : CPlayerAction(level, player, 3600.0f, ACTION_ATTACK), m_point(point) {}

int32_t CPlayerActionAttack::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionAttack::Notify(CPlayerListener& listener) {
  listener.OnAttack(0);
}

}  // namespace Logic::BK
