// The troops on the world map: the player's mercenary objects and squads and the NPC squads, their
// per-minute work and their movement.
#pragma once

#include <cstdint>
#include <string>

#include "game/logic/strategic/CFileObject.h"

class CBaseRandom;

namespace Logic::BK {

class CConfigDatabase;

class CWorldTroopManager : public CFileObject {
 public:
  CWorldTroopManager(const CConfigDatabase& config, CBaseRandom& random);

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  void UpdateMinute(uint32_t clock);
  // Moves every squad by that many game seconds.
  void MoveSquads(float seconds);
  // A random definition name for a generic character of that rank and side; empty when there is none.
  std::string CreateCharacterName(int32_t rank, int32_t side);
  void OnLevelEnded();

  uint32_t minutesUpdated = 0;
  float secondsMoved = 0.0f;

 private:
  const CConfigDatabase& m_config;
  CBaseRandom& m_random;
};

}  // namespace Logic::BK
