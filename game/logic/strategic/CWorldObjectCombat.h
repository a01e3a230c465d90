// A battle on the world map between the squads of two sides: fought out one casualty at a time while no
// player squad takes part, and resolved once a side has no one left.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/logic/strategic/CWorldObject.h"

class CBaseRandom;

namespace Logic::BK {

class CWorld;
class CWorldMap;
class CWorldObjectLocation;
class CWorldObjectSquad;

class CWorldObjectCombat : public CWorldObject {
 public:
  CWorldObjectCombat(int32_t id, CWorldEventLog* eventLog, CBaseRandom& random, CWorldMap& map);
  ~CWorldObjectCombat() override;

  // While either side still holds a participant.
  bool IsActive() const override { return !attackers.empty() || !defenders.empty(); }

  // A squad already taking part (on either side) is not added again.
  void AddAttacker(CWorldObjectSquad& squad);
  void AddDefender(CWorldObjectSquad& squad);
  bool IsParticipant(const CWorldObject& object) const;
  bool HasNoPlayerSquads() const;
  // The location the battle stands on exactly still has defenders of its own map present.
  bool IsLocationDefended() const;
  void RemoveInactiveParticipants();
  // One chance in 30 that a man falls; the stronger side loses fewer.
  void AutoResolveStep(CWorld& world);
  // A location the battle stands on exactly keeps its owner while defended, else passes to the attackers.
  void Resolve(CWorld& world);

  std::vector<CWorldObjectSquad*> attackers;
  std::vector<CWorldObjectSquad*> defenders;

 private:
  void Add(std::vector<CWorldObjectSquad*>& side, CWorldObjectSquad& squad);
  // The location whose area holds the battle, when the battle stands exactly at its position.
  CWorldObjectLocation* GetLocationHere() const;
  // A random member name of the side with the index of its squad; false when the side has no members.
  bool PickMember(const std::vector<CWorldObjectSquad*>& side, CWorld& world, int32_t& squadIndex,
                  std::string& name);

  CBaseRandom& m_random;
  CWorldMap& m_map;
};

// A name's strength in battle: level and rounded combat strength of a grown character, else its
// definition's level, else 0.
int32_t GetBattleStrength(CWorld& world, const std::string& name);

}  // namespace Logic::BK
