// All locations of the world map, in definition order, and what they yield.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/logic/strategic/CFileObject.h"
#include "game/logic/strategic/CWorldObjectLocation.h"

namespace Logic::BK {

struct CGameOptions;

class CWorldLocations : public CFileObject {
 public:
  explicit CWorldLocations(const CGameOptions* options);

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  CWorldObjectLocation& Add(int32_t id);
  CWorldObjectLocation* Find(int32_t id) const;
  // The daily income with the difficulty's income factor, rounded toward zero.
  int32_t GetLocationIncome(const CWorldObjectLocation& location) const;

  const std::vector<std::unique_ptr<CWorldObjectLocation>>& GetAll() const { return m_locations; }

 private:
  const CGameOptions* m_options;
  std::vector<std::unique_ptr<CWorldObjectLocation>> m_locations;
};

}  // namespace Logic::BK
