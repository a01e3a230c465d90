// The strategic map of one world: the sectors with their rectangles, the lasting state of every sector's
// tactical map and of the stand-alone maps, and the locations.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/logic/data/CSectorDefinition.h"
#include "game/logic/strategic/CFileObject.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMapSetting.h"

class CBaseRandom;

namespace Navigation {
class CNavMesh;
}

namespace Logic::BK {

class CConfigDatabase;
class CLevelInfo;
class CNetwork;
class CWorldEventLog;
struct CGameOptions;

struct SSectorEntry {
  int32_t id = 0;
  std::string name;  // the level file name of the sector's map
  SSectorRect rect;
};

class CWorldMap : public CFileObject {
 public:
  // Sectors and their settings from the sectors text, the special items placed in their containers,
  // and one location for every location definition.
  CWorldMap(const CGameOptions* options, CBaseRandom& random, const CConfigDatabase& config,
            CWorldEventLog* eventLog, CNetwork* network);
  ~CWorldMap() override;

  // A saved sector the sectors text lacks, or a cut record, answers false.
  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  // The first sector in id order whose rectangle holds the point (x0 <= x < x1, y0 <= y < y1).
  const SSectorEntry* FindSectorAt(float x, float y) const;
  // The first sector in id order of that name, ignoring case.
  const SSectorEntry* FindSectorByName(const std::string& name) const;
  // Null for an id that is no sector.
  CWorldMapSetting* GetSectorSetting(int32_t sectorId) const;
  // The sector's setting, or the stand-alone map's setting named by the level's file name.
  CWorldMapSetting* GetMapSetting(const CLevelInfo& level);
  // Whether GetMapSetting finds the level's setting without the missing-file path: a sector of that name,
  // a setting already read, or a map settings file in the configuration folder.
  bool CanSetUp(const CLevelInfo& level) const;
  // Read from "map_" + name + ".txt" on first use; null for a name that would leave the folder.
  CWorldMapSetting* LoadMapSetting(const std::string& name);

  CWorldLocations& GetLocations() { return m_locations; }
  const CWorldLocations& GetLocations() const { return m_locations; }
  Navigation::CNavMesh* GetNavMesh() const { return m_navMesh; }
  const CGameOptions* GetOptions() const { return m_options; }
  const std::map<int32_t, SSectorEntry>& GetSectors() const { return m_sectors; }
  const std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>>& GetContainerGroups() const {
    return m_containerGroups;
  }

 private:
  const CGameOptions* m_options;
  CBaseRandom& m_random;
  const CConfigDatabase& m_config;
  Navigation::CNavMesh* m_navMesh;
  CWorldLocations m_locations;
  std::map<int32_t, SSectorEntry> m_sectors;
  std::map<int32_t, std::unique_ptr<CWorldMapSetting>> m_sectorSettings;
  std::map<std::string, std::unique_ptr<CWorldMapSetting>> m_namedSettings;
  // group -> {sector id, container id}: the containers the special items may be placed in.
  std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>> m_containerGroups;
};

}  // namespace Logic::BK
