/*
 * Owns the level, the navigation mesh and the crowd, and fills the physics layer with the game's
 * materials once, at construction. The mesh object lives as long as the system, while its data,
 * the level and the crowd come and go with NewLevel, CreateMoveEntities and UnloadLevel. Derived
 * rules hook in through CreateLevel and LeaveLevel.
 */
#include "game/logic/CSystem.h"

#include "code_shared/base/CUtlScriptParser.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "engine/physics/CPskMain.h"
#include "engine/physics/CPskMaterial.h"
#include "engine/physics/navigation/CNavMesh.h"
#include "engine/physics/navigation/CNavMoveEntities.h"
#include "game/logic/level/CLevel.h"

namespace Logic {

CSystem::CSystem(const std::string& basePath) : m_basePath(basePath) {
  // Without a physics layer there is nowhere to put the materials.
  const std::string path = m_basePath + "configs\\physic_materials.txt";
  if (g_pPskMain && CFsFileSystem::Instance().FileExists(path)) ReadPhysicsMaterials(path);
  m_navMesh = Navigation::CNavMesh::Create(1, m_basePath);
}

// The level and the crowd go before the mesh they were made from. A LeaveLevel call here would
// reach only the base's empty one, since the derived part is already destroyed.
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
  // GetLevel returns null while CreateLevel runs; the pointer is set only afterwards.
  m_level = CreateLevel(progress);
}

void CSystem::UnloadLevel() {
  if (m_level) {
    LeaveLevel();
    delete m_level;
    m_level = nullptr;
  }
  // Outside the level check, because a crowd and mesh data can exist without a level.
  delete m_moveEntities;
  m_moveEntities = nullptr;
  if (m_navMesh) m_navMesh->Unload();
}

void CSystem::CreateMoveEntities() {
  delete m_moveEntities;
  m_moveEntities = m_navMesh ? m_navMesh->CreateMoveEntities() : nullptr;
}

// One record a line: id, quoted name, static and dynamic friction, restitution, seven yes/no flags.
// Anything after the seventh flag is ignored; a record without id or name ends the file.
void CSystem::ReadPhysicsMaterials(const std::string& path) {
  // g_pPskMain is used unchecked below, so the caller tests it first, as the constructor does.
  const std::string text = ReadFileToString(path);
  CUtlScriptParser parser(text);
  if (!parser.SkipWhitespace(false)) return;
  while (!parser.IsAtEnd()) {
    parser.SkipComments(false);
    int32_t id = 0;
    std::string name;
    if (!parser.ReadInt(id, true) || !parser.ReadQuotedString(name) || name.empty()) break;
    // A record cut short leaves its remaining numbers at zero.
    float staticFriction = 0, dynamicFriction = 0, restitution = 0;
    int32_t flags[7] = {0, 0, 0, 0, 0, 0, 0};
    parser.ReadFloat(staticFriction);
    parser.ReadFloat(dynamicFriction);
    parser.ReadFloat(restitution);
    for (int32_t& flag : flags) parser.ReadInt(flag);
    // The first material of a name wins: a later record, or a name the physics already has,
    // changes nothing and is not listed in m_physicsMaterials.
    if (!g_pPskMain->GetMaterial(name)) {
      CPskMaterial* material = g_pPskMain->CreateMaterial(name);
      if (material) {
        material->SetStaticFriction(staticFriction, -1);
        material->SetDynamicFriction(dynamicFriction, -1);
        material->SetRestitution(restitution);
        material->m_userId = id;
        // Flag i becomes bit i: flags 1 0 1 0 0 0 0 give 1 + 4 = 5.
        uint32_t bits = 0;
        for (int i = 0; i < 7; ++i)
          if (flags[i] != 0) bits |= 1u << i;
        material->m_surfaceFlags = bits;
        m_physicsMaterials.push_back(material);
      }
    }
    if (!parser.SkipLine(false)) break;
    if (!parser.SkipWhitespace(false)) break;
  }
}

}  // namespace Logic
