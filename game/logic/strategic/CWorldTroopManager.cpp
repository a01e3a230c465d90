#include "game/logic/strategic/CWorldTroopManager.h"

#include <vector>

#include "code_shared/base/CBaseRandom.h"
#include "game/logic/data/CConfigDatabase.h"

namespace Logic::BK {

CWorldTroopManager::CWorldTroopManager(const CConfigDatabase& config, CBaseRandom& random)
    : CFileObject(kTagTroopManager, GetFileObjectVersion(kTagTroopManager)), m_config(config), m_random(random) {}

bool CWorldTroopManager::Load(CBaseStreamIn& in, uint16_t) {
  in >> minutesUpdated >> secondsMoved;
  return !in.HasFailed();
}

bool CWorldTroopManager::Save(CBaseStreamOut& out) {
  out << minutesUpdated << secondsMoved;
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

}  // namespace Logic::BK
