#include "game/logic/tactical/CPlayerActionPlantExplosives.h"

#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionPlantExplosives::CPlayerActionPlantExplosives(CCombat& level, CPlayer& player, int32_t first, int32_t second)
    : CPlayerAction(level, player, 5.33f, ACTION_PLANT_EXPLOSIVES), m_first(first), m_second(second) {}

int32_t CPlayerActionPlantExplosives::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionPlantExplosives::Notify(CPlayerListener& listener) {
  listener.OnPlantExplosives(m_duration, m_second);
}

}  // namespace Logic::BK
