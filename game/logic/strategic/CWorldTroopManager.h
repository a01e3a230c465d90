// The troops on the world map: the player's mercenary objects and squads and the NPC squads, the names of
// generic soldiers, their per-minute work and their movement.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CMatVector2.h"
#include "game/logic/strategic/CFileObject.h"

class CBaseRandom;

namespace Logic::BK {

class CConfigDatabase;
class CNetwork;
class CWorldCharacter;
class CWorldEventLog;
class CWorldMap;
class CWorldObject;
class CWorldObjectLocation;
class CWorldObjectPlayer;
class CWorldObjectNPCSquad;
class CWorldObjectPlayerSquad;
class CWorldObjectSquad;

class CWorldTroopManager : public CFileObject {
 public:
  static constexpr int32_t kNamePoolCount = 30;
  static constexpr int32_t kManyMercenariesAchievement = 19;
  using CharacterLookup = std::function<CWorldCharacter*(const std::string&)>;

  // Map, log and network may be missing (tests of the rules alone); characters are looked up by name
  // when mercenaries are read back.
  CWorldTroopManager(const CConfigDatabase& config, CBaseRandom& random, CWorldMap* map = nullptr,
                     CWorldEventLog* eventLog = nullptr, CNetwork* network = nullptr,
                     CharacterLookup findCharacter = {});
  ~CWorldTroopManager() override;

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  void UpdateMinute(uint32_t now);
  // Moves every squad by that many game seconds and acts on those that reached their target.
  void UpdateSquads(float seconds);
  // A random definition name for a generic character of that rank and side; empty when there is none.
  std::string CreateCharacterName(int32_t rank, int32_t side);
  // After a level the mercenaries walk back to their squads, tiring on the way.
  void RejoinSquadsAfterLevel();

  // The mercenary object of the character; an existing one of that name is returned as it is.
  CWorldObjectPlayer& AddMercenary(CWorldCharacter& character, uint32_t hireTime);
  void RemoveMercenary(int32_t number);
  void NotifyNewcomer(const CWorldObjectPlayer& newcomer);
  bool HasPlayerObject(const std::string& name) const { return FindPlayerObject(name) != nullptr; }
  CWorldObjectPlayer* FindPlayerObject(const std::string& name) const;
  CWorldObjectPlayer* FindMercenaryByNumber(int32_t number) const;
  // The first squad without members, else a new one; its state becomes 0.
  CWorldObjectPlayerSquad& GetFreePlayerSquad();
  CWorldObjectPlayerSquad* GetPlayerSquad(int32_t index) const;
  CWorldObjectNPCSquad& GetFreeNPCSquad();
  CWorldObjectNPCSquad* GetNPCSquad(int32_t index) const;
  const std::vector<std::unique_ptr<CWorldObjectPlayer>>& GetMercenaries() const { return m_mercenaries; }
  const std::vector<std::unique_ptr<CWorldObjectPlayerSquad>>& GetPlayerSquads() const {
    return m_playerSquads;
  }
  const std::vector<std::unique_ptr<CWorldObjectNPCSquad>>& GetNPCSquads() const { return m_npcSquads; }
  const std::vector<std::string>& GetNamePool(int32_t pool) const { return m_namePools[pool]; }

  // Where a side-2 force that split off at its own location goes next (the strategic AI's choice for the
  // seed); without a chooser, or without a choice, the split force disbands.
  std::function<CWorldObject*(CWorldObjectNPCSquad&, uint32_t)> chooseAttackTarget;
  uint32_t minutesUpdated = 0;  // not saved

 private:
  void Attach(CWorldObjectSquad& squad) const;
  void ArriveAtLocation(CWorldObjectNPCSquad& squad);
  CWorldObjectLocation* FindGarrisonLocation(const CMatVector2& position) const;

  const CConfigDatabase& m_config;
  CBaseRandom& m_random;
  CWorldMap* m_map;
  CWorldEventLog* m_eventLog;
  CNetwork* m_network;
  CharacterLookup m_findCharacter;
  std::vector<std::string> m_namePools[kNamePoolCount];
  uint32_t m_nextObjectNumber = 0;
  std::vector<std::unique_ptr<CWorldObjectPlayer>> m_mercenaries;
  std::vector<std::unique_ptr<CWorldObjectPlayerSquad>> m_playerSquads;
  std::vector<std::unique_ptr<CWorldObjectNPCSquad>> m_npcSquads;
};

}  // namespace Logic::BK
