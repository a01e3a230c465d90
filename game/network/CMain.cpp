/*
 * Holds the one main object of the online services, its settings and the registries of
 * achievements, statistics and content ids. GetInstance creates the object on first use and
 * schedules its destruction; Initialise then stores the settings and starts the services.
 * Achievements and statistics each use two maps, id to record and name to id, which the Register
 * methods keep in step.
 */
#include "game/network/CMain.h"

#include "code_shared/base/CBaseCriticalSection.h"
#include "code_shared/base/CBaseSingleton.h"
#include "game/network/CMainSteam.h"
#include "game/network/CProfile.h"
#include "platform/steam/SteamClient.h"

namespace Network {

std::atomic<CMain*> CMain::s_instance{nullptr};
std::atomic<bool> CMain::s_destroyed{false};
std::atomic<bool> CMain::s_initialised{false};

namespace {

// The process's heap copy of the settings, replaced by every Initialise.
std::unique_ptr<CSettings> g_settingsCopy;

CBaseCriticalSection& InstanceLock() {
  // A local static is built on first use, so the lock also works for calls made during static
  // initialisation.
  static CBaseCriticalSection lock;
  return lock;
}

void DestroyMainInstance() { CMain::DestroyInstance(); }

}  // namespace

CMain* CMain::GetInstance() {
  // The pointer is atomic: a thread that sees it set sees the object it points to.
  CMain* main = s_instance.load(std::memory_order_acquire);
  if (main != nullptr) return main;
  CBaseScopedLock guard(InstanceLock());
  // Another thread may have created the object while this one waited for the lock, so the pointer
  // is read again. The lock already gives the ordering here.
  main = s_instance.load(std::memory_order_relaxed);
  if (main == nullptr) {
    s_destroyed = false;
    main = new CMainSteam(Steam::GetClient());
    // Stored only after the constructor has finished; the release pairs with the acquire load
    // above.
    s_instance.store(main, std::memory_order_release);
    CBaseSingletonManagerLifetimeImpl::ScheduleDestruction(&DestroyMainInstance);
  }
  return main;
}

void CMain::DestroyInstance() {
  CBaseScopedLock guard(InstanceLock());
  CMain* main = s_instance.exchange(nullptr);
  delete main;
  s_destroyed = true;
}

CMain::~CMain() {
  m_state = 3;
  // DestroyInstance empties the pointer before it deletes, so null also counts as being the
  // instance. An object destroyed beside another live instance leaves the shared settings alone.
  if (s_instance.load() == this || s_instance.load() == nullptr) {
    g_settingsCopy.reset();
    s_initialised = false;
  }
}

bool CMain::Initialise(const CSettings& settings) {
  g_settingsCopy = std::make_unique<CSettings>(settings);
  m_settings = settings;
  const bool result = Init(m_services);
  s_initialised = true;
  return result;
}

bool CMain::IsIdle() {
  // Asking also moves the state to 3, the value the destructor sets, so this is more than a query.
  m_state = 3;
  if (!CanShutDown()) return false;
  if (m_services.profiles != nullptr) {
    for (uint32_t i = 0; i < CProfileManager::kProfileCount; ++i) {
      CProfile* profile = m_services.profiles->GetProfile(i);
      if (profile != nullptr && profile->HasPendingEvent()) return false;
    }
  }
  return true;
}

void CMain::RegisterAchievement(int32_t id, const std::string& name) {
  auto old = m_achievements.find(id);
  if (old != m_achievements.end()) {
    auto index = m_achievementIds.find(old->second.name);
    // The old name is dropped only while it still leads to this id. After 7 as "A", 8 as "A" and
    // then 7 as "B", the name "A" still finds 8.
    if (index != m_achievementIds.end() && index->second == id) m_achievementIds.erase(index);
  }
  m_achievements[id] = SAchievementRecord{name, -1};
  m_achievementIds[name] = id;
}

SAchievementRecord CMain::GetAchievementName(int32_t id) const {
  auto it = m_achievements.find(id);
  return it == m_achievements.end() ? SAchievementRecord{} : it->second;
}

int32_t CMain::FindAchievementId(const std::string& name) const {
  auto it = m_achievementIds.find(name);
  return it == m_achievementIds.end() ? -1 : it->second;
}

std::vector<int32_t> CMain::GetAchievementIds() const {
  std::vector<int32_t> ids;
  for (const auto& [id, record] : m_achievements) ids.push_back(id);
  return ids;
}

void CMain::RegisterStatistic(int32_t id, const std::string& name, const Statistic::CValue& defaultValue) {
  auto old = m_statistics.find(id);
  if (old != m_statistics.end()) {
    auto index = m_statisticIds.find(old->second.name);
    // As with achievements, a name that another id has since taken stays in the index.
    if (index != m_statisticIds.end() && index->second == id) m_statisticIds.erase(index);
  }
  m_statistics[id] = SStatisticRecord{name, -1, defaultValue};
  m_statisticIds[name] = id;
}

SStatisticRecord CMain::GetStatistic(int32_t id) const {
  auto it = m_statistics.find(id);
  return it == m_statistics.end() ? SStatisticRecord{} : it->second;
}

int32_t CMain::FindStatisticId(const std::string& name) const {
  auto it = m_statisticIds.find(name);
  return it == m_statisticIds.end() ? -1 : it->second;
}

int32_t CMain::FindPlatformContentId(int32_t contentId) const {
  auto it = m_contentToPlatform.find(contentId);
  return it == m_contentToPlatform.end() ? -1 : it->second;
}

int32_t CMain::FindContentId(int32_t platformId) const {
  auto it = m_platformToContent.find(platformId);
  return it == m_platformToContent.end() ? -1 : it->second;
}

}  // namespace Network
