/*
 * Passes statistic reads and writes on to the platform's user statistics, after the main object's
 * registry has turned the id into a platform name and, for reads, a default.
 */
#include "game/network/statistic/CManagerSteam.h"

#include "game/network/CMain.h"
#include "platform/steam/SteamUniverse.h"

namespace Network::Statistic {

bool CManagerSteam::SetStat(CProfile*, int32_t id, const CValue& value) {
  const std::string name = m_main.GetStatistic(id).name;
  if (value.GetKind() == CValue::kInt32) return m_client.UserStats().SetStat(name, value.GetInt());
  if (value.GetKind() == CValue::kFloat) return m_client.UserStats().SetStat(name, value.GetFloat());
  return false;
}

void CManagerSteam::GetStat(CProfile*, int32_t id, CValue& value) {
  const SStatisticRecord record = m_main.GetStatistic(id);
  // The registered default picks the type of the read; the kind already in value is ignored and
  // overwritten.
  if (record.defaultValue.GetKind() == CValue::kFloat) {
    float f = 0.0f;
    value = m_client.UserStats().GetStat(record.name, f) ? CValue::Float(f) : record.defaultValue;
  } else {
    int32_t i = 0;
    value = m_client.UserStats().GetStat(record.name, i) ? CValue::Int(i) : record.defaultValue;
  }
}

bool CManagerSteam::StoreStats() { return m_client.UserStats().StoreStats(); }

}  // namespace Network::Statistic
