// Arms an explosives spot.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerActionPlantExplosives : public CPlayerAction {
 public:
  CPlayerActionPlantExplosives(CCombat& level, CPlayer& player, int32_t first, int32_t second);

  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
  int32_t GetFirst() const { return m_first; }
  int32_t GetSecond() const { return m_second; }

 private:
  int32_t m_first;
  int32_t m_second;
};

}  // namespace Logic::BK
