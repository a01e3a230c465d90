#include "platform/steam/SteamUserStats.h"

#include <chrono>
#include <cmath>
#include <memory>

#include "platform/steam/SteamUniverse.h"

namespace Steam {

CUserStats::CUserStats(CClient& client) : m_client(client) {
  m_now = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
}

// The last change is not lost when the client goes.
CUserStats::~CUserStats() { Flush(true); }

uint64_t CUserStats::CallbackGameId() const {
  return m_injectedGameId != 0 ? m_injectedGameId : m_client.GetGameId();
}

void CUserStats::SetRequestMode(ERequest mode, int dispatches, int result) {
  m_mode = mode;
  m_dispatches = dispatches < 0 ? 0 : dispatches;
  m_result = result;
}

void CUserStats::Load() {
  if (!m_client.GetStorePath().empty()) m_store = ReadStatsFile(m_client.GetStorePath());
}

bool CUserStats::RequestCurrentStats() {
  ++m_requests;
  if (m_mode == ERequest::kRefuse) return false;
  if (m_mode == ERequest::kNever) return true;
  if (m_result == kResultOK) Load();
  auto record = std::make_shared<UserStatsReceived>();
  record->gameId = CallbackGameId();
  record->result = m_result;
  m_client.Post(kUserStatsReceived, record, m_dispatches);
  return true;
}

bool CUserStats::GetAchievement(const std::string& name, bool& achieved) {
  if (m_failReads) return false;
  auto it = m_store.achievements.find(name);
  achieved = it != m_store.achievements.end() && it->second;
  return true;
}

bool CUserStats::SetAchievement(const std::string& name) {
  ++m_setAchievements;
  if (!CStatsStore::IsValidName(name)) return false;
  auto it = m_store.achievements.find(name);
  if (it == m_store.achievements.end() && m_store.GetEntryCount() >= CStatsStore::kMaxEntries) return false;
  m_store.achievements[name] = true;
  m_unsentAchievements.insert(name);
  return true;
}

bool CUserStats::GetStat(const std::string& name, int32_t& value) {
  if (m_failReads) return false;
  auto it = m_store.ints.find(name);
  if (it == m_store.ints.end()) {
    // A statistic never written reads as 0, unless it is a float one.
    if (m_store.floats.count(name) != 0 || !CStatsStore::IsValidName(name)) return false;
    value = 0;
    return true;
  }
  value = it->second;
  return true;
}

bool CUserStats::GetStat(const std::string& name, float& value) {
  if (m_failReads) return false;
  auto it = m_store.floats.find(name);
  if (it == m_store.floats.end()) {
    if (m_store.ints.count(name) != 0 || !CStatsStore::IsValidName(name)) return false;
    value = 0.0f;
    return true;
  }
  value = it->second;
  return true;
}

bool CUserStats::SetStat(const std::string& name, int32_t value) {
  if (!CStatsStore::IsValidName(name) || m_store.floats.count(name) != 0) return false;
  if (m_store.ints.count(name) == 0 && m_store.GetEntryCount() >= CStatsStore::kMaxEntries) return false;
  m_store.ints[name] = value;
  return true;
}

bool CUserStats::SetStat(const std::string& name, float value) {
  if (!CStatsStore::IsValidName(name) || !std::isfinite(value) || m_store.ints.count(name) != 0) return false;
  if (m_store.floats.count(name) == 0 && m_store.GetEntryCount() >= CStatsStore::kMaxEntries) return false;
  m_store.floats[name] = value;
  return true;
}

bool CUserStats::StoreStats() {
  ++m_stores;
  if (m_refuseStore) return false;
  if (m_client.GetStorePath().empty()) {
    PostStored();
    return true;
  }
  m_pending = true;
  if (m_now() - m_lastWrite >= kStoreInterval) return WritePending();
  return true;
}

void CUserStats::Flush(bool force) {
  if (m_pending && (force || m_now() - m_lastWrite >= kStoreInterval)) WritePending();
}

bool CUserStats::WritePending() {
  m_lastWrite = m_now();
  // A failed write stays pending and is tried again a second later.
  if (!MergeIntoStatsFile(m_client.GetStorePath(), m_store)) return false;
  m_pending = false;
  PostStored();
  return true;
}

void CUserStats::PostStored() {
  auto stored = std::make_shared<UserStatsStored>();
  stored->gameId = CallbackGameId();
  m_client.Post(kUserStatsStored, stored);
  for (const std::string& name : m_unsentAchievements) {
    auto record = std::make_shared<UserAchievementStored>();
    record->gameId = CallbackGameId();
    record->achievementName = name;
    m_client.Post(kUserAchievementStored, record);
  }
  m_unsentAchievements.clear();
}

}  // namespace Steam
