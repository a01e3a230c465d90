/*
 * Owns the world's locations in a vector sorted by id and answers spatial, ownership and income
 * queries over it. The constructor fills the vector from the configuration through Add, whose
 * sorted insert is what lets FindLocationById use a binary search. The other searches walk the
 * vector in id order, so the lower id wins a tie. Load does not create locations: it finds each
 * saved id among the existing ones and reads the state into that object, so the configuration must
 * be in place first.
 */
#include "game/logic/strategic/CWorldLocations.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CWorldObjectNPCSquad.h"

namespace Logic::BK {

namespace {

float LocationPointDistance(const CMatVector2& a, float x, float y) {
  const float dx = a.x - x, dy = a.y - y;
  return std::sqrt(dx * dx + dy * dy);
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2. Infinities end at the int32
// limits.
int32_t RoundIncomeHalfUp(float income) {
  // The factor comes from a savegame's options: an undefined or huge product must not reach the cast.
  if (std::isnan(income)) return 0;
  // The sum is made in double because a large float has no room for the added half: 8388609 + 0.5
  // cannot be held in a float.
  const double rounded = std::floor(double(income) + 0.5);
  if (rounded >= 2147483647.0) return INT32_MAX;
  if (rounded <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(rounded);
}

}  // namespace

CWorldLocations::CWorldLocations(const CConfigDatabase* config, const CGameOptions* options,
                                 CWorldEventLog* eventLog, CNetwork* network)
    : CFileObject(kTagWorldLocations, GetFileObjectVersion(kTagWorldLocations)),
      m_options(options),
      m_eventLog(eventLog),
      m_network(network) {
  // Without a configuration the list starts empty, and locations come in through Add alone.
  if (!config) return;
  for (const auto& [id, definition] : config->GetLocations()) Add(*definition);
}

// The returned reference points at the heap object, so later inserts do not move it. Adding the
// same id again destroys that object, and pointers handed out for it by the queries die with it.
CWorldObjectLocation& CWorldLocations::Add(const CLocationDefinition& definition) {
  auto location = std::make_unique<CWorldObjectLocation>(definition, m_eventLog, m_network);
  auto it = std::lower_bound(m_locations.begin(), m_locations.end(), definition.id,
                             [](const auto& l, int32_t id) { return l->id < id; });
  if (it != m_locations.end() && (*it)->id == definition.id) {
    // The garrison is detached through the setter while the old location still exists; the
    // assignment below destroys it.
    if ((*it)->garrison) (*it)->SetGarrison(nullptr);
    *it = std::move(location);
  } else {
    it = m_locations.insert(it, std::move(location));
  }
  return **it;
}

CWorldObjectLocation* CWorldLocations::FindLocationById(int32_t id) const {
  auto it = std::lower_bound(m_locations.begin(), m_locations.end(), id,
                             [](const auto& l, int32_t value) { return l->id < value; });
  return it != m_locations.end() && (*it)->id == id ? it->get() : nullptr;
}

// Where areas of two locations overlap, the one with the lower id is returned. Null means the
// point is in no area.
CWorldObjectLocation* CWorldLocations::FindLocationAt(float x, float y) const {
  for (const auto& location : m_locations) {
    for (const SLocationRect& area : location->definition.areas) {
      if (area.Contains(x, y)) return location.get();
    }
  }
  return nullptr;
}

CWorldObjectLocation* CWorldLocations::FindNearestLocation(float x, float y) const {
  return FindNearestLocationFiltered(x, y, false);
}

// The strict comparison keeps the earlier location when two are equally far. The result is null if
// the list is empty or, with citiesOnly, holds no city.
CWorldObjectLocation* CWorldLocations::FindNearestLocationFiltered(float x, float y, bool citiesOnly) const {
  CWorldObjectLocation* best = nullptr;
  float bestDistance = 0.0f;
  for (const auto& location : m_locations) {
    if (citiesOnly && !location->definition.city) continue;
    const float d = location->DistanceTo(x, y);
    if (!best || d < bestDistance) {
      best = location.get();
      bestDistance = d;
    }
    if (d < 1.1920929e-7f) break;  // the point is inside it
  }
  return best;
}

std::vector<CWorldObjectLocation*> CWorldLocations::GetLocationsInSector(int32_t sectorId) const {
  std::vector<CWorldObjectLocation*> found;
  for (const auto& location : m_locations) {
    if (location->definition.sectorId == sectorId) found.push_back(location.get());
  }
  return found;
}

// Measures to the location's position, not to its areas. A query made from a location's own
// position returns that location too, at distance 0.
std::vector<CWorldObjectLocation*> CWorldLocations::GetLocationsNear(float x, float y) const {
  std::vector<CWorldObjectLocation*> found;
  for (const auto& location : m_locations) {
    if (LocationPointDistance(location->position, x, y) <= 600.0f) found.push_back(location.get());
  }
  return found;
}

int32_t CWorldLocations::CountPlayerCities() const {
  return static_cast<int32_t>(std::count_if(m_locations.begin(), m_locations.end(), [](const auto& l) {
    return l->side == 0 && l->definition.city;
  }));
}

int32_t CWorldLocations::CountPlayerLocationsByFunction(int32_t function) const {
  return static_cast<int32_t>(std::count_if(m_locations.begin(), m_locations.end(), [&](const auto& l) {
    return l->side == 0 && (function == LOCFN_ANY || l->definition.function == function);
  }));
}

// Weighs the incomes as defined, without loyalty or the difficulty factor. With 300 of 1200 in the
// hands of side 0 the share is 0.25; the casts come before the division because integers would
// give 0.
float CWorldLocations::GetIncomeShareOfSide0() const {
  uint32_t own = 0, all = 0;
  for (const auto& location : m_locations) {
    const uint32_t income = static_cast<uint32_t>(location->definition.income);
    all += income;
    if (location->side == 0) own += income;
  }
  return static_cast<float>(own) / static_cast<float>(all);
}

// Loyalty counts as a percentage. Income 200 at loyalty 80 with factor 1 gives 160; a city with
// two farms of its own side within reach gets 160 x 1.2 = 192.
int32_t CWorldLocations::GetLocationIncome(const CWorldObjectLocation& location) const {
  const float factor = m_options ? m_options->GetMoney().incomeFactor : 1.0f;
  // Unsigned as the rules count it, but wide enough that a huge income does not wrap to a small one.
  const uint64_t product =
      uint64_t(static_cast<uint32_t>(location.definition.income)) * static_cast<uint32_t>(location.loyalty);
  float income = factor * static_cast<float>(product) * 0.01f;
  if (location.definition.city) {
    float farms = 0.0f;
    for (const CWorldObjectLocation* near : GetLocationsNear(location.position.x, location.position.y)) {
      // Farms add up and do not compound: three of them give 1.3, not 1.331.
      if (near->side == location.side && near->definition.function == LOCFN_FARM) farms += 0.1f;
    }
    income *= 1.0f + farms;
  }
  return RoundIncomeHalfUp(income);
}

// The share of slots that loyalty allows, cut down to a whole number, less the garrison's members.
// Seven slots at loyalty 50 give 3.5, so 3, and a garrison of two leaves 1. An overfull garrison
// gives 0, not a negative number.
int32_t CWorldLocations::GetFreeMilitiaSlots(const CWorldObjectLocation& location) const {
  if (location.side != 0) return 0;
  const float slots =
      static_cast<float>(location.definition.militiaSlots) * static_cast<float>(location.loyalty) * 0.01f;
  // The upper bound is the largest float below 2^31, so the final cast to int32 stays in range.
  int64_t m = static_cast<int64_t>(std::clamp(slots, -2147483648.0f, 2147483520.0f));
  if (location.garrison) m = std::max<int64_t>(m - location.garrison->GetMemberCount(), 0);
  return static_cast<int32_t>(m);
}

bool CWorldLocations::Save(CBaseStreamOut& out) {
  out << static_cast<uint32_t>(m_locations.size());
  for (const auto& location : m_locations) {
    // The id stands in front of the object because Load needs it to pick the location that reads
    // the object.
    out << location->id;
    WriteObject(out, *location);
    out << location->militiaStance;
  }
  return true;
}

// Locations the stream does not name keep their present state. After a failure the entries already
// read stay applied, so the caller has to discard the whole object.
bool CWorldLocations::Load(CBaseStreamIn& in, uint16_t version) {
  uint32_t count = 0;
  in >> count;
  // Each entry takes at least its id and the object's header.
  if (!in.CanHold(count, 10)) {
    in.MarkFailed();
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    int32_t id = 0;
    in >> id;
    CWorldObjectLocation* location = FindLocationById(id);
    // The object's length is known only to a location of that id: the rest of the file cannot be read.
    if (!location || !ReadObject(in, *location)) {
      in.MarkFailed();
      return false;
    }
    // A location held by side 0 is made known whatever the record says.
    if (location->side == 0 && !location->known) location->known = true;
    // Records before version 2 have no stance here; reading one would take bytes of the next
    // entry, so the location keeps the stance it has.
    if (version >= 2) in >> location->militiaStance;
  }
  return !in.HasFailed();
}

}  // namespace Logic::BK
