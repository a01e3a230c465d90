/*
 * Builds the strategic map from the configuration and keeps the lasting state of its tactical
 * maps. The constructor makes one setting per sector, collects the grouped containers and then
 * draws a container for each special item, so the sectors must be complete before the draw. Levels
 * reach their setting by sector name first and by map file name second, the latter being read once
 * and cached. Saving covers the locations and the expanded sector settings; loading reads them
 * back into the objects the constructor made.
 */
#include "game/logic/strategic/CWorldMap.h"

#include <cctype>

#include "code_shared/base/CBasePath.h"
#include "code_shared/base/CBaseRandom.h"
#include "code_shared/base/CUtlScriptParser.h"
#include "code_shared/fs/CFsFileSystem.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/ConfigFiles.h"
#include "game/logic/tactical/CLevelInfo.h"

namespace Logic::BK {

namespace {

// The special items and the container group each is hidden in, in the order they are placed.
struct SSpecialItemRow {
  int16_t itemId;
  int32_t group;
};
// Each row whose group has containers takes one number from the shared generator, so reordering
// the rows changes where the items land for the same seed.
constexpr SSpecialItemRow kSpecialItems[] = {{851, 3}, {850, 2}, {702, 1}};

bool SectorNameEquals(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts matter: tolower is undefined for negative values, which a plain char above 127 can
    // have.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

CWorldMap::CWorldMap(const CGameOptions* options, CBaseRandom& random, const CConfigDatabase& config,
                     CWorldEventLog* eventLog, CNetwork* network)
    : CFileObject(kTagWorldMap, GetFileObjectVersion(kTagWorldMap)),
      m_options(options),
      m_random(random),
      m_config(config),
      m_navMesh(config.GetWorldNavMesh()),
      m_locations(&config, options, eventLog, network) {
  for (const auto& [id, sector] : config.GetSectors()) {
    m_sectors[id] = {id, sector->name, sector->area};
    auto setting = std::make_unique<CWorldMapSetting>();
    setting->SetArea(sector->area);
    for (const SSectorDoor& record : sector->doors) {
      // Doors are found or created by id, so of two records with one id the later one decides.
      SDoorState& door = setting->FindOrCreateDoor(record.id);
      door.open = record.open;
      door.lockLevel = record.lockLevel;
      door.keyItemId = record.keyItemId;
    }
    for (const SSectorContainer& record : sector->containers) {
      setting->FindOrCreateContainer(record.id).items = record.items;
      // A negative group keeps the container out of the draw for special items.
      if (record.group >= 0) m_containerGroups[record.group].emplace_back(id, record.id);
    }
    m_sectorSettings[id] = std::move(setting);
  }
  for (const SSpecialItemRow& row : kSpecialItems) {
    auto group = m_containerGroups.find(row.group);
    if (group == m_containerGroups.end() || group->second.empty()) continue;
    const auto& list = group->second;
    // Scales a 32-bit draw to 0..size-1 by taking the high half of the product. With 5 containers
    // and a draw of 2^31 the index is 2; the widening to 64 bits keeps the product from
    // overflowing.
    const size_t index = static_cast<size_t>((uint64_t(list.size()) * m_random.NextU32()) >> 32);
    const auto& [sectorId, containerId] = list[index];
    // The lookup cannot miss, because the groups hold just the sector ids stored in the loop
    // above. The item goes in as a bare single piece; ExpandContents fills in its condition or
    // charges later.
    m_sectorSettings.at(sectorId)->FindOrCreateContainer(containerId).items.push_back({row.itemId, 1, 0, 0});
  }
}

// Releases the settings while the other members still exist. The navigation mesh is a plain
// pointer taken from the configuration and is not deleted here.
CWorldMap::~CWorldMap() {
  m_sectorSettings.clear();
  m_namedSettings.clear();
}

// The open upper edge gives a shared border to one sector: with x ranges 0..100 and 100..200, x =
// 100 is in the second.
const SSectorEntry* CWorldMap::FindSectorAt(float x, float y) const {
  for (const auto& [id, sector] : m_sectors) {
    const SSectorRect& r = sector.rect;
    if (r.x0 <= x && x < r.x1 && r.y0 <= y && y < r.y1) return &sector;
  }
  return nullptr;
}

const SSectorEntry* CWorldMap::FindSectorByName(const std::string& name) const {
  for (const auto& [id, sector] : m_sectors) {
    if (SectorNameEquals(sector.name, name)) return &sector;
  }
  return nullptr;
}

CWorldMapSetting* CWorldMap::GetSectorSetting(int32_t sectorId) const {
  auto it = m_sectorSettings.find(sectorId);
  return it == m_sectorSettings.end() ? nullptr : it->second.get();
}

// The sector search compares the level's full name, the fallback just the name part of its path.
// The fallback can return null.
CWorldMapSetting* CWorldMap::GetMapSetting(const CLevelInfo& level) {
  if (const SSectorEntry* sector = FindSectorByName(level.name)) return GetSectorSetting(sector->id);
  return LoadMapSetting(CBasePath(level.name).GetName());
}

// Follows the same order of lookups as GetMapSetting but reads and caches nothing. A change to the
// name or path rules there has to be made here too.
bool CWorldMap::CanSetUp(const CLevelInfo& level) const {
  if (FindSectorByName(level.name)) return true;
  const std::string name = CBasePath(level.name).GetName();
  if (m_namedSettings.count(name)) return true;
  if (name.empty() || name.find_first_of("/\\:") != std::string::npos) return false;
  return CFsFileSystem::Instance().FileExists(m_config.GetPath() + "map_" + name + ".txt");
}

// Later calls return the same object, so changes made to a setting last as long as this map does.
CWorldMapSetting* CWorldMap::LoadMapSetting(const std::string& name) {
  auto it = m_namedSettings.find(name);
  if (it != m_namedSettings.end()) return it->second.get();
  // The name may come from a savegame: it names a file of the configuration folder and nothing else.
  if (name.find_first_of("/\\:") != std::string::npos) return nullptr;
  auto setting = std::make_unique<CWorldMapSetting>();
  CUtlScriptParser parser(ReadConfigText(m_config.GetPath() + "map_" + name + ".txt"));
  setting->ParseMapSettings(parser);
  CWorldMapSetting* result = setting.get();
  m_namedSettings[name] = std::move(setting);
  return result;
}

bool CWorldMap::Save(CBaseStreamOut& out) {
  WriteObject(out, m_locations);
  uint32_t count = 0;
  // The count precedes the entries, hence a pass of its own; its condition must match the one in
  // the loop below. A sector left out stays, on loading, as the constructor built it.
  for (const auto& [id, setting] : m_sectorSettings) count += setting->expanded ? 1 : 0;
  out << count;
  for (const auto& [id, setting] : m_sectorSettings) {
    if (!setting->expanded) continue;
    out << id;
    WriteObject(out, *setting);
  }
  return true;
}

bool CWorldMap::Load(CBaseStreamIn& in, uint16_t) {
  if (!ReadObject(in, m_locations)) return false;
  uint32_t count = 0;
  in >> count;
  // Each entry takes its sector id and the setting's header at least.
  if (!in.CanHold(count, 10)) {
    in.MarkFailed();
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    int32_t id = 0;
    in >> id;
    // The setting must already exist, since loading adds no sectors.
    CWorldMapSetting* setting = GetSectorSetting(id);
    // The setting's length is only known by reading it: an unknown sector ends the record.
    if (!setting || !ReadObject(in, *setting)) {
      in.MarkFailed();
      return false;
    }
  }
  return !in.HasFailed();
}

}  // namespace Logic::BK
