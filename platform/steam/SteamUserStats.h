// The user statistics interface: the request for the stored statistics, achievements, integer and float
// statistics and the store request, with the switches that script the headless face's answers.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "platform/steam/SteamStatsStore.h"

namespace Steam {

class CClient;

class CUserStats {
 public:
  enum class ERequest { kAnswer, kRefuse, kNever };

  explicit CUserStats(CClient& client);
  ~CUserStats();
  CUserStats(const CUserStats&) = delete;
  CUserStats& operator=(const CUserStats&) = delete;

  // Accepted (true) unless refused; the received callback comes with a later RunCallbacks.
  bool RequestCurrentStats();
  bool GetAchievement(const std::string& name, bool& achieved);
  bool SetAchievement(const std::string& name);
  bool GetStat(const std::string& name, int32_t& value);
  bool GetStat(const std::string& name, float& value);
  bool SetStat(const std::string& name, int32_t value);
  bool SetStat(const std::string& name, float value);
  // Accepted unless refused: the store is kept, then the stored callback and one achievement-stored
  // callback per achievement set since the last store are queued. The real face writes its file (merged
  // with other processes' stores) at most once a second: a store within a second of the last write waits
  // for a later RunCallbacks, or for Flush. False when a write made at once failed.
  bool StoreStats();
  static constexpr double kStoreInterval = 1.0;
  // Writes a waiting store when a second has passed since the last write, or at once when forced.
  void Flush(bool force);
  bool IsStorePending() const { return m_pending; }
  // The clock of the store interval in seconds (a steady clock unless set).
  void SetClock(std::function<double()> now) { m_now = std::move(now); }

  // Switches. The request is answered after `dispatches` further RunCallbacks (0: the next one).
  void SetRequestMode(ERequest mode, int dispatches = 0, int result = 1);
  void SetRefuseStore(bool refuse) { m_refuseStore = refuse; }
  void SetFailReads(bool fail) { m_failReads = fail; }
  // A game id other than 0 replaces the client's own in every callback.
  void SetInjectedGameId(uint64_t gameId) { m_injectedGameId = gameId; }

  // Observation.
  CStatsStore& GetStore() { return m_store; }
  int GetRequestCount() const { return m_requests; }
  int GetStoreCount() const { return m_stores; }
  int GetSetAchievementCount() const { return m_setAchievements; }
  // Loads the store (the real face reads its file).
  void Load();

 private:
  uint64_t CallbackGameId() const;
  bool WritePending();
  void PostStored();

  CClient& m_client;
  CStatsStore m_store;
  std::set<std::string> m_unsentAchievements;
  ERequest m_mode = ERequest::kAnswer;
  int m_dispatches = 0;
  int m_result = 1;
  bool m_refuseStore = false;
  bool m_failReads = false;
  uint64_t m_injectedGameId = 0;
  int m_requests = 0;
  int m_stores = 0;
  int m_setAchievements = 0;
  bool m_pending = false;
  double m_lastWrite = -1e300;
  std::function<double()> m_now;
};

}  // namespace Steam
