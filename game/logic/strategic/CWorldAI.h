// The strategic AI of the hostile sides: its per-minute and daily decisions on the world map.
#pragma once

#include <cstdint>
#include <vector>

#include "game/logic/strategic/CFileObject.h"

class CBaseRandom;

namespace Logic::BK {

class CWorldMap;
class CWorldObjectLocation;
class CWorldTroopManager;

class CWorldAI : public CFileObject {
 public:
  CWorldAI(int32_t mode, CBaseRandom& random, CWorldMap& worldMap, CWorldTroopManager& troops);

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  void UpdateMinute();
  void UpdateDay();
  // Side 2 answers the loss of a location; for now the call is only written down.
  void CounterAttack(const CWorldObjectLocation& location);

  // The ids of the locations counter-attacked, in call order; not saved.
  std::vector<int32_t> counterAttacks;

  uint32_t minutesUpdated = 0;
  uint32_t daysUpdated = 0;

 private:
  int32_t m_mode;
  CBaseRandom& m_random;
  CWorldMap& m_worldMap;
  CWorldTroopManager& m_troops;
};

}  // namespace Logic::BK
