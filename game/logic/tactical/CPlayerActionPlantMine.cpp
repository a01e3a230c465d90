#include "game/logic/tactical/CPlayerActionPlantMine.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionPlantMine::CPlayerActionPlantMine(CCombat& level, CPlayer& player, const CMatVector3& point)
    : CPlayerAction(level, player, 6.17f, ACTION_PLANT_MINE), m_point(point) {}

int32_t CPlayerActionPlantMine::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionPlantMine::Notify(CPlayerListener& listener) {
  listener.OnDisarm(m_duration);
}

}  // namespace Logic::BK
