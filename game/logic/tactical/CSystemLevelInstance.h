// A loaded tactical level as the rules root runs it: the level object, its cover grid, its place on the
// world map and, once its soldiers exist, its link to the world. It also fills a newly entered level from
// its logic section, the world map's stored state of the sector and the groups entering from the world.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/ai/CAIOrder.h"
#include "game/logic/tactical/CPlacement.h"

class CBaseRandom;

namespace Logic {
class CLevel;
class CObject;
}  // namespace Logic

namespace Navigation {
class CNavMesh;
}

namespace Logic::BK {

class CArmy;
class CCombat;
class CCombatItem;
class CGrid;
class CGroupPath;
class CLevelInfo;
class CLevelSector;
class CLevelWorldSync;
class CNetwork;
class CPathObject;
class CPlayer;
class CWorld;
class CWorldMapSetting;
struct CPerceptionConfig;
struct SEntryGroup;

// How a soldier is placed: type 1 on a path of a path group (slot and group given), 3 in an area.
struct CSpawnRecord {
  int32_t type = 0;
  CPlacement placement;
  CGroupPath* slot = nullptr;
  CPathObject* group = nullptr;
};

struct CSpawnArea {
  CMatVector3 centre;
  float radius = 0.0f;
};

// The rules root's soldier factory: side (6 keeps the character's), name, order, record -> soldier or null.
using CSpawnPlayerFunction = std::function<CPlayer*(int32_t side, const std::string& name, CAIOrder& order,
                                                    const CSpawnRecord& record)>;

struct CPopulationContext {
  Logic::CLevel* level = nullptr;
  Navigation::CNavMesh* mesh = nullptr;
  CSpawnPlayerFunction spawnPlayer;
  CCombat* combat = nullptr;
  CBaseRandom* random = nullptr;
  CWorld* world = nullptr;
  std::vector<CCombatItem*> items;  // the level's mines, collected before soldiers are placed
};

class CSystemLevelInstance {
 public:
  static constexpr int kSpawnAreaAttempts = 100;

  CSystemLevelInstance(CNetwork& network, CLevelInfo& info, bool tutorial, Logic::CLevel* level,
                       CWorld* world, const CPerceptionConfig* perception, CBaseRandom& random);
  virtual ~CSystemLevelInstance();
  CSystemLevelInstance(const CSystemLevelInstance&) = delete;
  CSystemLevelInstance& operator=(const CSystemLevelInstance&) = delete;

  // The level's cover grid; empty when its file did not read.
  virtual CGrid* GetGrid() { return m_grid.get(); }
  // Reads root + "levels\" + the level name with the extension ".ngrid". False, with an empty grid, when
  // the file is missing or does not read in full.
  bool LoadGrid();
  // Over the army's controls; replaces an existing one.
  CLevelWorldSync& CreateWorldSync(CArmy& army);
  CLevelWorldSync* GetWorldSync() const { return m_worldSync.get(); }
  // Hour below 6 or above 22.
  static bool IsNightAt(uint32_t gameSeconds);

  // The population steps, in the order the rules root runs them.
  void PopulateLevel(CPopulationContext& context);
  void ApplyNavBlockers(CPopulationContext& context);
  void BuildPaths(CPopulationContext& context);
  void RouteTravellingGroups(CPopulationContext& context, std::vector<SEntryGroup>& groups);
  void SpawnPathCharacters(CPopulationContext& context);
  void SpawnAreaGroups(CPopulationContext& context, std::vector<SEntryGroup>& groups);
  void SpawnPathGroups(CPopulationContext& context, std::vector<SEntryGroup>& groups);
  void PopulateVehicles(CPopulationContext& context);

  // Spawn search: the first free circle of the rings around the point; false when none is found.
  bool FindSpawnArea(CPopulationContext& context, int32_t count, const CMatVector3& point, CSpawnArea& out,
                     std::vector<float>* triedRadii = nullptr);
  bool TryRings(CPopulationContext& context, int32_t rings, float spacing, float radius,
                const CMatVector3& point, CSpawnArea& out);
  // The candidates of square ring k at spacing s around the point, in trial order without repeats.
  static void GetRingPoints(int32_t k, float spacing, const CMatVector3& point,
                            std::vector<CMatVector3>& out);
  static std::vector<CPlacement> PlaceInArea(int32_t count, const CSpawnArea& area, CBaseRandom& random);

  // The soldiers' body sample points, refreshed before the army and the level step.
  void UpdateBodyPoints();
  void Update(float dt);

  CCombat& GetCombat() { return *m_combat; }
  CLevelSector& GetSector() { return *m_sector; }
  CLevelInfo& GetInfo() { return m_info; }
  Logic::CLevel* GetLogicLevel() const { return m_level; }
  CWorld* GetWorld() const { return m_world; }
  bool IsNight() const { return m_night; }

 private:
  CWorldMapSetting* GetSetting() const;
  CMatVector3 ClampToBounds(const CMatVector3& p) const;
  void TellHuman(CCombatItem& item);

  CLevelInfo& m_info;
  Logic::CLevel* m_level;
  CWorld* m_world;
  bool m_night = false;
  std::unique_ptr<CGrid> m_grid;
  std::unique_ptr<CLevelSector> m_sector;
  std::unique_ptr<CCombat> m_combat;
  std::unique_ptr<CLevelWorldSync> m_worldSync;
  CNetwork& m_network;
};

}  // namespace Logic::BK
