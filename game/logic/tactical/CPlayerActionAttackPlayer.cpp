#include "game/logic/tactical/CPlayerActionAttackPlayer.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionAttackPlayer::CPlayerActionAttackPlayer(CCombat& level, CPlayer& player, int32_t target, int32_t bodyPart)
    : CPlayerAction(level, player, 3600.0f, ACTION_ATTACK), m_target(target), m_bodyPart(bodyPart) {}

int32_t CPlayerActionAttackPlayer::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionAttackPlayer::Notify(CPlayerListener& listener) {
  listener.OnAttack(0);
}

}  // namespace Logic::BK
