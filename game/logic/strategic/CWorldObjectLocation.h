// A town, quarry, farm or base on the world map: who owns it, what it pays a day, its hourly work.
#pragma once

#include <cstdint>

#include "game/logic/strategic/CWorldObject.h"

namespace Logic::BK {

class CWorldObjectNPCSquad;

class CWorldObjectLocation : public CWorldObject {
 public:
  explicit CWorldObjectLocation(int32_t id) : CWorldObject(WOBJ_LOCATION, id) {}

  void UpdateHour(uint32_t clock);

  int32_t owner = -1;  // side; -1 nobody
  bool playerBase = false;
  bool city = false;
  CWorldObjectNPCSquad* garrison = nullptr;  // owned by the troop manager
  int32_t income = 0;                        // daily income before the difficulty's factor
  uint32_t hoursUpdated = 0;
};

}  // namespace Logic::BK
