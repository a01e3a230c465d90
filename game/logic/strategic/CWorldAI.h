// The strategic AI of the hostile sides: its per-minute and daily decisions on the world map.
#pragma once

#include <cstdint>

#include "game/logic/strategic/CFileObject.h"

class CBaseRandom;

namespace Logic::BK {

class CWorldMap;
class CWorldTroopManager;

class CWorldAI : public CFileObject {
 public:
  CWorldAI(int32_t mode, CBaseRandom& random, CWorldMap& worldMap, CWorldTroopManager& troops);

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  void UpdateMinute();
  void UpdateDay();

  uint32_t minutesUpdated = 0;
  uint32_t daysUpdated = 0;

 private:
  int32_t m_mode;
  CBaseRandom& m_random;
  CWorldMap& m_worldMap;
  CWorldTroopManager& m_troops;
};

}  // namespace Logic::BK
