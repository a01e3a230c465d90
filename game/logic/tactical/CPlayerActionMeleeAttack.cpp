#include "game/logic/tactical/CPlayerActionMeleeAttack.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionMeleeAttack::CPlayerActionMeleeAttack(CCombat& level, CPlayer& player, int32_t target, int32_t kind, bool repeat)
    : CPlayerAction(level, player, 1.0f, ACTION_ATTACK), m_target(target), m_kind(kind), m_repeat(repeat) {}

int32_t CPlayerActionMeleeAttack::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionMeleeAttack::Notify(CPlayerListener& listener) {
  listener.OnMeleeAttack(m_kind);
}

}  // namespace Logic::BK
