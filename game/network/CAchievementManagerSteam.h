// The achievement manager over the platform's user statistics: asks for the stored statistics at
// construction, keeps the pending, unlocked and newly stored sets, and becomes ready when the platform
// delivers them or 10 seconds after the accepted request.
#pragma once

#include <set>

#include "game/network/CAchievementManager.h"
#include "platform/steam/SteamCallbacks.h"

namespace Steam {
class CClient;
}

namespace Network {

class CMain;

class CAchievementManagerSteam : public CAchievementManager {
 public:
  static constexpr float kRequestTimeout = 10.0f;

  CAchievementManagerSteam(CMain& main, Steam::CClient& client);
  ~CAchievementManagerSteam() override;

  void Unlock(CProfile* profile, int32_t id) override;
  int32_t GetState(CProfile* profile, int32_t id) override;
  bool IsBusy() override { return !m_ready; }
  void RaiseChanged() override;

  void Update(float seconds);
  bool IsReady() const { return m_ready; }
  bool IsRequestIssued() const { return m_requestIssued; }
  const std::set<int32_t>& GetPending() const { return m_pending; }
  const std::set<int32_t>& GetUnlocked() const { return m_unlocked; }

 private:
  void ScanAchievements();
  void OnStatsReceived(const Steam::UserStatsReceived& record);
  void OnAchievementStored(const Steam::UserAchievementStored& record);

  CMain& m_main;
  Steam::CClient& m_client;
  Steam::CallbackHandle m_received = 0;
  Steam::CallbackHandle m_stored = 0;
  Steam::CallbackHandle m_achievementStored = 0;
  std::set<int32_t> m_pending;
  std::set<int32_t> m_unlocked;
  std::set<int32_t> m_newlyStored;
  bool m_ready = false;
  bool m_requestIssued = false;
  float m_sinceRequest = 0.0f;
};

}  // namespace Network
