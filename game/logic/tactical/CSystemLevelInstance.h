// A loaded tactical level as the rules root runs it: the level object, its place on the world map and its
// link to the world. The grid, the level/world bridge and the population come with their own rules.
#pragma once

#include <cstdint>
#include <memory>

class CBaseRandom;

namespace Logic {
class CLevel;
}

namespace Logic::BK {

class CCombat;
class CGrid;
class CLevelInfo;
class CLevelSector;
class CNetwork;
class CWorld;
struct CPerceptionConfig;

class CSystemLevelInstance {
 public:
  CSystemLevelInstance(CNetwork& network, CLevelInfo& info, bool tutorial, Logic::CLevel* level, CWorld* world,
                       const CPerceptionConfig* perception, CBaseRandom& random);
  virtual ~CSystemLevelInstance();
  CSystemLevelInstance(const CSystemLevelInstance&) = delete;
  CSystemLevelInstance& operator=(const CSystemLevelInstance&) = delete;

  // The level's cover grid; none is read yet.
  virtual CGrid* GetGrid() { return m_grid; }

  // The soldiers' body sample points, refreshed before the army and the level step.
  void UpdateBodyPoints();
  void Update(float dt);

  CCombat& GetCombat() { return *m_combat; }
  CLevelSector& GetSector() { return *m_sector; }
  Logic::CLevel* GetLogicLevel() const { return m_level; }

 private:
  CLevelInfo& m_info;
  Logic::CLevel* m_level;
  CGrid* m_grid = nullptr;
  std::unique_ptr<CLevelSector> m_sector;
  std::unique_ptr<CCombat> m_combat;
  CNetwork& m_network;
};

}  // namespace Logic::BK
