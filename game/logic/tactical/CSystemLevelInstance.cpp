#include "game/logic/tactical/CSystemLevelInstance.h"

#include "game/logic/level/CLevel.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CLevelInfo.h"
#include "game/logic/tactical/CLevelSector.h"

namespace Logic::BK {

CSystemLevelInstance::CSystemLevelInstance(CNetwork& network, CLevelInfo& info, bool tutorial, Logic::CLevel* level,
                                           CWorld* world, const CPerceptionConfig* perception, CBaseRandom& random)
    : m_info(info), m_level(level), m_network(network) {
  m_sector = std::make_unique<CLevelSector>(info.name, false);
  m_combat = std::make_unique<CCombat>(m_sector.get(), world ? &world->GetConfig() : nullptr, m_grid,
                                       level ? level->GetNavMesh() : nullptr, &random, world, tutorial, perception,
                                       world ? &world->seconds : nullptr, &network);
}

CSystemLevelInstance::~CSystemLevelInstance() {
  m_combat.reset();
  m_sector.reset();
}

void CSystemLevelInstance::UpdateBodyPoints() { m_combat->UpdateBodyPoints(); }

void CSystemLevelInstance::Update(float dt) { m_combat->Update(dt); }

}  // namespace Logic::BK
