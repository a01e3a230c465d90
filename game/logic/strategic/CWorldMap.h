// The world map: its sectors and the locations on them.
#pragma once

#include <cstdint>

#include "game/logic/strategic/CFileObject.h"
#include "game/logic/strategic/CWorldLocations.h"

namespace Logic::BK {

class CConfigDatabase;
struct CGameOptions;

class CWorldMap : public CFileObject {
 public:
  // One location for every location definition of the content set.
  CWorldMap(const CConfigDatabase& config, const CGameOptions* options);

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  CWorldLocations& GetLocations() { return m_locations; }
  const CWorldLocations& GetLocations() const { return m_locations; }

 private:
  CWorldLocations m_locations;
};

}  // namespace Logic::BK
