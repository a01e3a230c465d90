#include "game/logic/strategic/CWorldMap.h"

#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CLocationDefinition.h"

namespace Logic::BK {

CWorldMap::CWorldMap(const CConfigDatabase& config, const CGameOptions* options)
    : CFileObject(kTagWorldMap, GetFileObjectVersion(kTagWorldMap)), m_locations(options) {
  for (const auto& [id, definition] : config.GetLocations()) {
    CWorldObjectLocation& location = m_locations.Add(id);
    location.owner = definition->side;
    location.city = definition->city;
    location.playerBase = definition->playerBase;
    location.income = definition->income;
  }
}

bool CWorldMap::Load(CBaseStreamIn& in, uint16_t) { return ReadObject(in, m_locations); }

bool CWorldMap::Save(CBaseStreamOut& out) { return WriteObject(out, m_locations); }

}  // namespace Logic::BK
