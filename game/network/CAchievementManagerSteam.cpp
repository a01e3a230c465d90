/*
 * Unlocks achievements through the platform's user statistics and reports them once the platform
 * confirms. An id goes from Unlock into the pending set, from the stored callback into the
 * unlocked and newly stored sets, and from there to the listeners in Update. Until the manager is
 * ready, Unlock drops its request, so Update has to be called regularly: it repeats a refused
 * statistics request, runs the timeout and delivers the reports.
 */
#include "game/network/CAchievementManagerSteam.h"

#include <vector>

#include "game/network/CMain.h"
#include "game/network/CProfile.h"
#include "platform/steam/SteamUniverse.h"

namespace Network {

CAchievementManagerSteam::CAchievementManagerSteam(CMain& main, Steam::CClient& client)
    : m_main(main), m_client(client) {
  Steam::CCallbacks& callbacks = m_client.Callbacks();
  // The callbacks capture this, so their handles are kept for the destructor to unregister; a
  // later record would otherwise reach a destroyed object.
  m_received = callbacks.Register(Steam::kUserStatsReceived, [this](const void* record) {
    OnStatsReceived(*static_cast<const Steam::UserStatsReceived*>(record));
  });
  m_stored = callbacks.Register(Steam::kUserStatsStored, [](const void*) {});
  m_achievementStored = callbacks.Register(Steam::kUserAchievementStored, [this](const void* record) {
    OnAchievementStored(*static_cast<const Steam::UserAchievementStored*>(record));
  });
  if (m_client.UserStats().RequestCurrentStats()) m_requestIssued = true;
}

CAchievementManagerSteam::~CAchievementManagerSteam() {
  Steam::CCallbacks& callbacks = m_client.Callbacks();
  callbacks.Unregister(m_received);
  callbacks.Unregister(m_stored);
  callbacks.Unregister(m_achievementStored);
}

void CAchievementManagerSteam::Unlock(CProfile*, int32_t id) {
  if (!m_ready || m_unlocked.count(id) != 0 || m_pending.count(id) != 0) return;
  const SAchievementRecord record = m_main.GetAchievementName(id);
  // An unregistered id has no platform name: nothing to send.
  if (m_main.FindAchievementId(record.name) != id) return;
  m_client.UserStats().SetAchievement(record.name);
  // Only an accepted store makes the id pending. After a refusal it is in neither set, so a later
  // Unlock tries again.
  if (m_client.UserStats().StoreStats()) m_pending.insert(id);
}

int32_t CAchievementManagerSteam::GetState(CProfile*, int32_t id) {
  if (!m_ready) return 2;
  return m_unlocked.count(id) != 0 ? 1 : 0;
}

void CAchievementManagerSteam::RaiseChanged() {
  // The flags change before each raise, so a listener that reads them finds them in agreement with
  // the argument.
  m_main.SetFlags(m_main.GetFlags() | CMain::kFlagAchievementsChanging);
  RaiseEvent(m_main.GetEventListeners(), &m_main, 1);
  m_main.SetFlags(m_main.GetFlags() & ~CMain::kFlagAchievementsChanging);
  RaiseEvent(m_main.GetEventListeners(), &m_main, 0);
}

void CAchievementManagerSteam::ScanAchievements() {
  for (int32_t id : m_main.GetAchievementIds()) {
    bool achieved = false;
    if (m_client.UserStats().GetAchievement(m_main.GetAchievementName(id).name, achieved) && achieved)
      m_unlocked.insert(id);
  }
}

void CAchievementManagerSteam::Update(float seconds) {
  if (!m_ready) {
    if (!m_requestIssued) {
      if (m_client.UserStats().RequestCurrentStats()) {
        m_requestIssued = true;
        m_sinceRequest = 0.0f;
      }
    } else {
      m_sinceRequest += seconds;
      // At 0.5 seconds a call, the 20th call reaches exactly 10.0 and still waits; the 21st scans
      // and ends the wait.
      if (m_sinceRequest > kRequestTimeout) {
        ScanAchievements();
        m_ready = true;
      }
    }
    if (!m_ready) return;
  }
  if (m_newlyStored.empty()) return;
  // The set is emptied before the raises, so an id stored during a callback waits for the next
  // Update and does not disturb this loop.
  const std::set<int32_t> report = std::move(m_newlyStored);
  m_newlyStored.clear();
  CProfileManager* profiles = m_main.GetProfileManager();
  CProfile* sender = profiles != nullptr ? profiles->GetPrimaryProfile() : nullptr;
  for (int32_t id : report) RaiseEvent(m_listeners, sender, id);
}

void CAchievementManagerSteam::OnStatsReceived(const Steam::UserStatsReceived& record) {
  if (record.gameId != m_main.GetSettings().GetGameId()) return;
  // A failed result ends the wait too, but without a scan.
  m_ready = true;
  if (record.result == Steam::kResultOK) ScanAchievements();
}

void CAchievementManagerSteam::OnAchievementStored(const Steam::UserAchievementStored& record) {
  if (record.gameId != m_main.GetSettings().GetGameId()) return;
  // A name outside the registry is not one of ours: it must not enter the sets as -1.
  const int32_t id = m_main.FindAchievementId(record.achievementName);
  if (id == -1) return;
  m_pending.erase(id);
  m_newlyStored.insert(id);
  m_unlocked.insert(id);
}

}  // namespace Network
