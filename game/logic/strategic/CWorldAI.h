// The strategic opponent, side 2: once a game minute it may send an attack force from one of its bases
// against a location of the player, it answers the loss of a location with a counter-attack, and once a
// day it reinforces the garrisons of its own locations. Forces grow stronger with every attack launched.
#pragma once

#include <cstdint>
#include <string>

#include "code_shared/base/CMatVector2.h"
#include "game/logic/strategic/CFileObject.h"

class CBaseRandom;

namespace Logic::BK {

class CWorldLocations;
class CWorldMap;
class CWorldObjectLocation;
class CWorldTroopManager;

class CWorldAI : public CFileObject {
 public:
  static constexpr int32_t kRankRows = 27;
  // Per world mode, per number of attacks launched (the last row for all later ones), ten ranks.
  static const int8_t kRankTable[2][kRankRows][10];

  // Also gives the troop manager its choice of targets for forces that split off.
  CWorldAI(int32_t mode, CBaseRandom& random, CWorldMap& worldMap, CWorldTroopManager& troops);

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  void UpdateMinute();
  void ReinforceGarrisons();
  void LaunchAttack(int32_t soldiers);
  // Side 2 answers the loss of a location.
  void CounterAttack(const CWorldObjectLocation& location);
  // A soldier of a rank drawn from the table's row for the attacks launched so far; empty for rank 0.
  std::string RandomArmyName();

  int32_t countdown = 0;  // game minutes until the next attack roll
  int32_t attacksLaunched = 0;

 private:
  int32_t m_mode;
  CBaseRandom& m_random;
  CWorldMap& m_worldMap;
  CWorldTroopManager& m_troops;
};

// The side-0 location a force at the point attacks: rich, weakly held and near ones first, with a random
// share from a generator of its own seeded with the seed; null when side 0 holds none.
CWorldObjectLocation* ChooseAttackTarget(const CMatVector2& point, const CWorldLocations& locations,
                                         const CWorldTroopManager& troops, uint32_t seed);

}  // namespace Logic::BK
