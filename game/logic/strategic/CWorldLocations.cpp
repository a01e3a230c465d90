#include "game/logic/strategic/CWorldLocations.h"

#include <cmath>
#include <cstdint>

#include "game/logic/strategic/CGameOptions.h"

namespace Logic::BK {

CWorldLocations::CWorldLocations(const CGameOptions* options)
    : CFileObject(kTagWorldLocations, GetFileObjectVersion(kTagWorldLocations)), m_options(options) {}

bool CWorldLocations::Load(CBaseStreamIn& in, uint16_t) {
  for (auto& location : m_locations) in >> location->owner;
  return !in.HasFailed();
}

bool CWorldLocations::Save(CBaseStreamOut& out) {
  for (auto& location : m_locations) out << location->owner;
  return true;
}

CWorldObjectLocation& CWorldLocations::Add(int32_t id) {
  m_locations.push_back(std::make_unique<CWorldObjectLocation>(id));
  return *m_locations.back();
}

CWorldObjectLocation* CWorldLocations::Find(int32_t id) const {
  for (auto& location : m_locations) {
    if (location->id == id) return location.get();
  }
  return nullptr;
}

int32_t CWorldLocations::GetLocationIncome(const CWorldObjectLocation& location) const {
  const float factor = m_options ? m_options->GetMoney().incomeFactor : 1.0f;
  // The factor comes from a savegame's options: an undefined or huge product must not reach the cast.
  const float income = location.income * factor;
  if (std::isnan(income)) return 0;
  if (income >= 2147483647.0f) return INT32_MAX;
  if (income <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(income);
}

}  // namespace Logic::BK
