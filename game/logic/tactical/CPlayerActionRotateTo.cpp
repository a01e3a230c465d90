#include "game/logic/tactical/CPlayerActionRotateTo.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionRotateTo::CPlayerActionRotateTo(CCombat& level, CPlayer& player, const CMatVector3& point)
    : CPlayerAction(level, player, 10.0f, ACTION_ROTATE_TO), m_point(point) {}

int32_t CPlayerActionRotateTo::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionRotateTo::Notify(CPlayerListener&) {}

}  // namespace Logic::BK
