// The troops on the world map: the player's mercenary objects and squads and the NPC squads, their
// per-minute work and their movement.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/logic/strategic/CFileObject.h"

class CBaseRandom;

namespace Logic::BK {

class CConfigDatabase;
class CWorldCharacter;
class CWorldObjectPlayer;
class CWorldObjectNPCSquad;
class CWorldObjectPlayerSquad;

class CWorldTroopManager : public CFileObject {
 public:
  CWorldTroopManager(const CConfigDatabase& config, CBaseRandom& random);
  ~CWorldTroopManager() override;

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  void UpdateMinute(uint32_t clock);
  // Moves every squad by that many game seconds.
  void MoveSquads(float seconds);
  // A random definition name for a generic character of that rank and side; empty when there is none.
  std::string CreateCharacterName(int32_t rank, int32_t side);
  void OnLevelEnded();

  // The mercenary object of the character; an existing one of that name is returned as it is.
  CWorldObjectPlayer& AddMercenary(CWorldCharacter& character, uint32_t hireTime);
  bool HasPlayerObject(const std::string& name) const { return FindPlayerObject(name) != nullptr; }
  CWorldObjectPlayer* FindPlayerObject(const std::string& name) const;
  // The first squad without members, else a new one; its state becomes 0.
  CWorldObjectPlayerSquad& GetFreePlayerSquad();
  CWorldObjectPlayerSquad* GetPlayerSquad(int32_t index) const;
  CWorldObjectNPCSquad& GetFreeNPCSquad();
  CWorldObjectNPCSquad* GetNPCSquad(int32_t index) const;
  const std::vector<std::unique_ptr<CWorldObjectPlayer>>& GetMercenaries() const { return m_mercenaries; }
  const std::vector<std::unique_ptr<CWorldObjectNPCSquad>>& GetNPCSquads() const { return m_npcSquads; }
  // The character is about to be deleted: no squad may keep it.
  void ForgetCharacter(const CWorldCharacter& character);

  uint32_t minutesUpdated = 0;
  float secondsMoved = 0.0f;

 private:
  const CConfigDatabase& m_config;
  CBaseRandom& m_random;
  int32_t m_nextObjectNumber = 0;
  std::vector<std::unique_ptr<CWorldObjectPlayer>> m_mercenaries;
  std::vector<std::unique_ptr<CWorldObjectPlayerSquad>> m_playerSquads;
  std::vector<std::unique_ptr<CWorldObjectNPCSquad>> m_npcSquads;
};

}  // namespace Logic::BK
