// The engine-level base of the game rules: the loaded level's logic section, the navigation mesh with its
// crowd, and the surface materials the physics uses for the game. The rules root derives from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBaseProgress;
class CPskMaterial;

namespace Navigation {
class CNavMesh;
class CNavMoveEntities;
}  // namespace Navigation

namespace Logic {

class CLevel;

class CSystem {
 public:
  // Reads basePath + "configs\physic_materials.txt" into the physics layer (g_pPskMain) when the file
  // exists and creates the navigation mesh.
  explicit CSystem(const std::string& basePath);
  // Deletes the level without LeaveLevel, the crowd and the mesh; the materials stay with the physics.
  virtual ~CSystem();
  CSystem(const CSystem&) = delete;
  CSystem& operator=(const CSystem&) = delete;

  // Nothing in the base; the rules root steps its level and the crowd here.
  virtual void Update(float dt, bool paused, int32_t reserved);
  // A new empty level over the navigation mesh; the base files no object types. Progress is unused.
  virtual CLevel* CreateLevel(CBaseProgress* progress);
  // Called while the level still exists, just before it is deleted. Nothing in the base.
  virtual void LeaveLevel();

  // Unloads the current level first, then level := CreateLevel.
  void NewLevel(CBaseProgress* progress);
  // LeaveLevel and delete the level when there is one; always drops the crowd and unloads the mesh data.
  void UnloadLevel();
  // Replaces the crowd by a new one over the loaded mesh.
  void CreateMoveEntities();

  const std::string& GetBasePath() const { return m_basePath; }
  CLevel* GetLevel() const { return m_level; }
  Navigation::CNavMesh* GetNavMesh() const { return m_navMesh; }
  Navigation::CNavMoveEntities* GetMoveEntities() const { return m_moveEntities; }
  // The materials this object created, in file order; the physics layer owns them.
  const std::vector<CPskMaterial*>& GetPhysicsMaterials() const { return m_physicsMaterials; }

 protected:
  void ReadPhysicsMaterials(const std::string& path);

  std::string m_basePath;
  CLevel* m_level = nullptr;
  Navigation::CNavMesh* m_navMesh = nullptr;
  Navigation::CNavMoveEntities* m_moveEntities = nullptr;
  std::vector<CPskMaterial*> m_physicsMaterials;
};

}  // namespace Logic
