#include "game/logic/strategic/CWorldTroopManager.h"

#include <vector>

#include "code_shared/base/CBaseRandom.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldObjectNPCSquad.h"
#include "game/logic/strategic/CWorldObjectPlayer.h"
#include "game/logic/strategic/CWorldObjectPlayerSquad.h"

namespace Logic::BK {

CWorldTroopManager::CWorldTroopManager(const CConfigDatabase& config, CBaseRandom& random)
    : CFileObject(kTagTroopManager, GetFileObjectVersion(kTagTroopManager)),
      m_config(config),
      m_random(random) {}

CWorldTroopManager::~CWorldTroopManager() = default;

// The squads are kept with their place and state only; members, routes and the mercenaries come with
// the squads' own record. A squad's index is its place in its list.
bool CWorldTroopManager::Load(CBaseStreamIn& in, uint16_t) {
  in >> minutesUpdated >> secondsMoved;
  m_playerSquads.clear();
  m_npcSquads.clear();
  uint32_t count = 0;
  in >> count;
  // Each entry needs 12 (player) or 20 bytes: a count beyond what is left stops the list.
  for (uint32_t i = 0; i < count && !in.HasFailed() && in.Remaining() >= 12; ++i) {
    auto squad = std::make_unique<CWorldObjectPlayerSquad>(static_cast<int32_t>(m_playerSquads.size()));
    in >> squad->position.x >> squad->position.y >> squad->state;
    m_playerSquads.push_back(std::move(squad));
  }
  count = 0;
  in >> count;
  for (uint32_t i = 0; i < count && !in.HasFailed() && in.Remaining() >= 20; ++i) {
    auto squad = std::make_unique<CWorldObjectNPCSquad>(static_cast<int32_t>(m_npcSquads.size()));
    in >> squad->position.x >> squad->position.y >> squad->state >> squad->side >> squad->location;
    m_npcSquads.push_back(std::move(squad));
  }
  return !in.HasFailed();
}

bool CWorldTroopManager::Save(CBaseStreamOut& out) {
  out << minutesUpdated << secondsMoved;
  out << static_cast<uint32_t>(m_playerSquads.size());
  for (const auto& squad : m_playerSquads) out << squad->position.x << squad->position.y << squad->state;
  out << static_cast<uint32_t>(m_npcSquads.size());
  for (const auto& squad : m_npcSquads) {
    out << squad->position.x << squad->position.y << squad->state << squad->side << squad->location;
  }
  return true;
}

void CWorldTroopManager::UpdateMinute(uint32_t) { ++minutesUpdated; }

void CWorldTroopManager::MoveSquads(float seconds) { secondsMoved += seconds; }

std::string CWorldTroopManager::CreateCharacterName(int32_t, int32_t side) {
  std::vector<const std::string*> pool;
  for (const auto& [name, definition] : m_config.GetCharacters()) {
    if (definition->side == side) pool.push_back(&name);
  }
  if (pool.empty()) return {};
  const uint32_t index = static_cast<uint32_t>((uint64_t(pool.size()) * m_random.NextU32()) >> 32);
  return *pool[index];
}

void CWorldTroopManager::OnLevelEnded() {}

CWorldObjectPlayer& CWorldTroopManager::AddMercenary(CWorldCharacter& character, uint32_t hireTime) {
  if (CWorldObjectPlayer* existing = FindPlayerObject(character.name)) return *existing;
  m_mercenaries.push_back(std::make_unique<CWorldObjectPlayer>(character, ++m_nextObjectNumber, hireTime));
  return *m_mercenaries.back();
}

CWorldObjectPlayer* CWorldTroopManager::FindPlayerObject(const std::string& name) const {
  for (const auto& mercenary : m_mercenaries) {
    if (mercenary->character.name == name) return mercenary.get();
  }
  return nullptr;
}

CWorldObjectPlayerSquad& CWorldTroopManager::GetFreePlayerSquad() {
  for (const auto& squad : m_playerSquads) {
    if (squad->members.empty()) {
      squad->state = 0;
      return *squad;
    }
  }
  m_playerSquads.push_back(
      std::make_unique<CWorldObjectPlayerSquad>(static_cast<int32_t>(m_playerSquads.size())));
  return *m_playerSquads.back();
}

CWorldObjectPlayerSquad* CWorldTroopManager::GetPlayerSquad(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_playerSquads.size()) return nullptr;
  return m_playerSquads[static_cast<size_t>(index)].get();
}

CWorldObjectNPCSquad& CWorldTroopManager::GetFreeNPCSquad() {
  for (const auto& squad : m_npcSquads) {
    if (squad->members.empty()) {
      squad->state = 0;
      return *squad;
    }
  }
  m_npcSquads.push_back(std::make_unique<CWorldObjectNPCSquad>(static_cast<int32_t>(m_npcSquads.size())));
  return *m_npcSquads.back();
}

void CWorldTroopManager::ForgetCharacter(const CWorldCharacter& character) {
  for (const auto& squad : m_npcSquads) std::erase(squad->members, &character);
}

CWorldObjectNPCSquad* CWorldTroopManager::GetNPCSquad(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_npcSquads.size()) return nullptr;
  return m_npcSquads[static_cast<size_t>(index)].get();
}

}  // namespace Logic::BK
