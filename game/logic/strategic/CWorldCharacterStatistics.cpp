/*
 * Keeps an array of counters, mirrors increases to the network statistics and saves the array
 * behind its length. Add goes through Set, so changes made by either are forwarded and checked
 * against the achievement thresholds in one place. Load writes the array directly instead, so
 * restoring a save reports nothing.
 */
#include "game/logic/strategic/CWorldCharacterStatistics.h"

#include "game/logic/CNetwork.h"

namespace Logic::BK {

namespace {

constexpr int32_t N = NETSTAT_NONE;
// Position is the counter index, so order matters. A missing entry at the end would become 0, not
// NETSTAT_NONE, and forward to whatever statistic has that number.
constexpr int32_t kCounterStats[CWorldCharacterStatistics::kCounterCount] = {
    NETSTAT_MELEEATTACKS,
    NETSTAT_GRENADESTHROWN,
    NETSTAT_STUNGRENADESTHROWN,
    NETSTAT_FRAGGRENADESTHROWN,
    NETSTAT_SMOKEGRENADESTHROWN,
    NETSTAT_TEARGASGRENADESTHROWN,
    N,
    NETSTAT_BULLETSFIRED,
    N,
    N,
    N,
    NETSTAT_ENEMIESKILLED,
    N,
    N,
    N,
    NETSTAT_DAMAGETAKEN,
    N,
    N,
    N,
    N,
    N,
    N,
    NETSTAT_HEALTHRESTORED,
    N,
    N,
    NETSTAT_DURABILITYRESTORED,
    NETSTAT_MINESDEFUSED,
    N,
    NETSTAT_MINESPLANTED,
    N,
    NETSTAT_EXPLOSIVESPLANTED,
    N,
    NETSTAT_LOCKPICKS,
    N,
    NETSTAT_CROWBAROPENS,
    N,
    NETSTAT_DAYSOFSERVICE,
    NETSTAT_MELEEKILLS,
    NETSTAT_GRENADEKILLS,
    NETSTAT_MINEKILLS,
    NETSTAT_REVIVES,
    NETSTAT_WALLSBLASTED,
};

constexpr int32_t kEnemiesKilled = 11;
// This counter has no network statistic in the table; it only drives an achievement.
constexpr int32_t kAchievementCounter = 18;
constexpr int32_t kDaysOfService = 36;

}  // namespace

CWorldCharacterStatistics::CWorldCharacterStatistics(int32_t ownerFlag, CNetwork* network)
    : CFileObject(kTagCharacterStatistics, GetFileObjectVersion(kTagCharacterStatistics)),
      m_ownerFlag(ownerFlag),
      m_network(network) {}

int32_t CWorldCharacterStatistics::GetCounterStat(int32_t index) {
  if (index < 0 || index >= kCounterCount) return NETSTAT_NONE;
  return kCounterStats[index];
}

int32_t CWorldCharacterStatistics::Get(int32_t index) const {
  if (index < 0 || index >= kCounterCount) return 0;
  return m_counters[index];
}

void CWorldCharacterStatistics::Add(int32_t index, int32_t amount) {
  if (index < 0 || index >= kCounterCount) return;
  // Unsigned arithmetic makes overflow wrap instead of being undefined.
  Set(index, int32_t(uint32_t(m_counters[index]) + uint32_t(amount)));
}

void CWorldCharacterStatistics::Set(int32_t index, int32_t value) {
  if (index < 0 || index >= kCounterCount) return;
  const int32_t old = m_counters[index];
  m_counters[index] = value;
  if (m_ownerFlag != 0 || !m_network) return;
  // The network takes increments, so only growth is sent: 5 to 8 adds 3, 8 to 5 adds nothing. The
  // 64-bit subtraction cannot overflow.
  const int64_t delta = int64_t(value) - old;
  const int32_t stat = kCounterStats[index];
  if (stat != NETSTAT_NONE && delta > 0) m_network->AddStatInt(stat, int32_t(delta));
  // Every Set of the counter asks again while the condition holds; an achievement already held is the
  // platform's to ignore.
  switch (index) {
    case kEnemiesKilled:
      if (value >= 200) m_network->UnlockAchievement(77);
      break;
    case kAchievementCounter:
      if (value >= 20) m_network->UnlockAchievement(78);
      break;
    case kDaysOfService:
      // Kills are read as they stand now, so they must be booked before the day count is set.
      if (value >= 10 && m_counters[kEnemiesKilled] <= 0) m_network->UnlockAchievement(79);
      break;
    default:
      break;
  }
}

bool CWorldCharacterStatistics::Save(CBaseStreamOut& out) {
  out << uint32_t(kCounterCount);
  for (int32_t c : m_counters) out << uint32_t(c);
  return true;
}

bool CWorldCharacterStatistics::Load(CBaseStreamIn& in, uint16_t /*version*/) {
  uint32_t count = 0;
  if (!in.Read(&count, sizeof(count))) return false;
  if (in.GetSwap()) ByteSwap(&count, sizeof(count));
  // Filled first and copied at the end, so a failed read leaves the members untouched. Counters
  // absent from a shorter save become 0.
  int32_t counters[kCounterCount] = {};
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t v = 0;
    if (!in.Read(&v, sizeof(v))) return false;
    if (in.GetSwap()) ByteSwap(&v, sizeof(v));
    // Counters beyond the 42 this build knows are read past and dropped.
    if (i < uint32_t(kCounterCount)) counters[i] = int32_t(v);
  }
  for (int32_t i = 0; i < kCounterCount; ++i) m_counters[i] = counters[i];
  return true;
}

}  // namespace Logic::BK
