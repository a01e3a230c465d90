// All locations of the world map in id order, the queries over them and what they yield.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "game/logic/strategic/CFileObject.h"
#include "game/logic/strategic/CWorldObjectLocation.h"

namespace Logic::BK {

class CConfigDatabase;
struct CGameOptions;

class CWorldLocations : public CFileObject {
 public:
  // One location for every location definition of the configuration.
  CWorldLocations(const CConfigDatabase* config, const CGameOptions* options, CWorldEventLog* eventLog,
                  CNetwork* network);

  // A savegame naming a location no definition has cannot be read on: false.
  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  // A location of that definition, replacing one of the same id.
  CWorldObjectLocation& Add(const CLocationDefinition& definition);

  CWorldObjectLocation* FindLocationById(int32_t id) const;
  CWorldObjectLocation* FindLocationAt(float x, float y) const;
  CWorldObjectLocation* FindNearestLocation(float x, float y) const;
  CWorldObjectLocation* FindNearestLocationFiltered(float x, float y, bool citiesOnly) const;
  std::vector<CWorldObjectLocation*> GetLocationsInSector(int32_t sectorId) const;
  // Positions at most 600 away.
  std::vector<CWorldObjectLocation*> GetLocationsNear(float x, float y) const;
  int32_t CountPlayerCities() const;
  // 19 counts every function.
  int32_t CountPlayerLocationsByFunction(int32_t function) const;
  // Not a number when no location has income.
  float GetIncomeShareOfSide0() const;
  // Income x loyalty with the difficulty's factor, more for a city with its own farms near; rounded.
  int32_t GetLocationIncome(const CWorldObjectLocation& location) const;
  int32_t GetFreeMilitiaSlots(const CWorldObjectLocation& location) const;

  const std::vector<std::unique_ptr<CWorldObjectLocation>>& GetAll() const { return m_locations; }

 private:
  const CGameOptions* m_options;
  CWorldEventLog* m_eventLog;
  CNetwork* m_network;
  std::vector<std::unique_ptr<CWorldObjectLocation>> m_locations;  // in id order
};

}  // namespace Logic::BK
