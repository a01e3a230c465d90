#include "game/logic/CSystem.h"

#include "engine/physics/navigation/CNavMesh.h"
#include "engine/physics/navigation/CNavMoveEntities.h"
#include "game/logic/level/CLevel.h"

namespace Logic {

CSystem::CSystem(const std::string& basePath) : m_basePath(basePath) {
  m_navMesh = Navigation::CNavMesh::Create(1, m_basePath);
}

CSystem::~CSystem() {
  delete m_level;
  m_level = nullptr;
  delete m_moveEntities;
  m_moveEntities = nullptr;
  delete m_navMesh;
  m_navMesh = nullptr;
}

void CSystem::Update(float, bool, int32_t) {}

CLevel* CSystem::CreateLevel(CBaseProgress*) { return new CLevel(m_navMesh, 0); }

void CSystem::LeaveLevel() {}

void CSystem::NewLevel(CBaseProgress* progress) {
  if (m_level) UnloadLevel();
  m_level = CreateLevel(progress);
}

void CSystem::UnloadLevel() {
  if (m_level) {
    LeaveLevel();
    delete m_level;
    m_level = nullptr;
  }
  delete m_moveEntities;
  m_moveEntities = nullptr;
  if (m_navMesh) m_navMesh->Unload();
}

void CSystem::CreateMoveEntities() {
  delete m_moveEntities;
  m_moveEntities = m_navMesh ? m_navMesh->CreateMoveEntities() : nullptr;
}

void CSystem::ReadPhysicsMaterials(const std::string&) {}

}  // namespace Logic
