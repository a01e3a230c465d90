// The root of the online services: a process-wide object made on first use that owns one manager per
// service, keeps the settings and the achievement and statistic registries, updates the managers and
// the platform's callbacks once per frame and answers the shutdown poll.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/network/CEvent.h"
#include "game/network/CSettings.h"
#include "game/network/statistic/CValue.h"

namespace Network {

class CProfileManager;
class CAchievementManager;
class CPresenceManager;
class CVariableManager;
class CFriendManager;
class CCommunityManager;
class CMatchmaking;
namespace Leaderboard {
class CManager;
}
namespace Content {
class CManager;
}
namespace Statistic {
class CManager;
}
namespace File {
class CLoader;
}

// The service pointers Init fills.
struct SServices {
  CProfileManager* profiles = nullptr;
  CAchievementManager* achievements = nullptr;
  CPresenceManager* presence = nullptr;
  CVariableManager* variables = nullptr;
  CFriendManager* friends = nullptr;
  CCommunityManager* community = nullptr;
  CMatchmaking* matchmaking = nullptr;
  Leaderboard::CManager* leaderboards = nullptr;
  Content::CManager* content = nullptr;
  Statistic::CManager* statistics = nullptr;
  File::CLoader* loader = nullptr;
};

struct SAchievementRecord {
  std::string name;
  int32_t platformIndex = -1;
};

struct SStatisticRecord {
  std::string name;
  int32_t platformIndex = -1;
  Statistic::CValue defaultValue;
};

struct SChannelEntry {
  uint8_t flags = 0;
  uint8_t inUse = 0;
};

// How a search mode filters: for each of the five search integers, whether it takes part and its
// comparison (0 equal, 1 not equal, 2 greater, 3 greater or equal, 4 less, 5 less or equal).
struct SSearchMode {
  struct SFilter {
    bool enabled = false;
    int32_t comparison = 0;
  };
  SFilter filters[5];
};

class CMain {
 public:
  static constexpr uint32_t kFlagAchievementsChanging = 2;

  // The instance, made on first use (safe from any thread).
  static CMain* GetInstance();
  // The destruction hook: deletes the instance and clears it (the next GetInstance makes a new one).
  static void DestroyInstance();
  static bool IsInitialised() { return s_initialised.load(); }
  static bool WasDestroyed() { return s_destroyed.load(); }

  virtual ~CMain();
  // Fills the service block, makes the profiles; true.
  virtual bool Init(SServices& services) = 0;
  virtual void Update(float seconds) = 0;
  virtual bool CanShutDown() = 0;

  // Copies the settings (also into the process's heap copy), runs Init and sets the initialised flag.
  bool Initialise(const CSettings& settings);
  // The shutdown poll: state 3 from now on; false while a service has work or a profile event is pending.
  bool IsIdle();

  void RegisterAchievement(int32_t id, const std::string& name);
  // An empty name and -1 for an unknown id.
  SAchievementRecord GetAchievementName(int32_t id) const;
  int32_t FindAchievementId(const std::string& name) const;
  // Ids in ascending order.
  std::vector<int32_t> GetAchievementIds() const;
  void RegisterStatistic(int32_t id, const std::string& name, const Statistic::CValue& defaultValue);
  // An empty name, -1 and an empty value for an unknown id.
  SStatisticRecord GetStatistic(int32_t id) const;
  int32_t FindStatisticId(const std::string& name) const;

  // Always -1: nothing fills the content id maps.
  int32_t FindPlatformContentId(int32_t contentId) const;
  int32_t FindContentId(int32_t platformId) const;
  const std::vector<SChannelEntry>& GetChannels() const { return m_channels; }
  // The channels rooms copy (user packets travel on them); empty unless the game sets some.
  void SetChannels(std::vector<SChannelEntry> channels) { m_channels = std::move(channels); }
  // The search modes rooms publish and searches filter by.
  void RegisterSearchMode(int32_t mode, const SSearchMode& filters) { m_searchModes[mode] = filters; }
  // Null for a mode nobody registered.
  const SSearchMode* FindSearchMode(int32_t mode) const {
    auto it = m_searchModes.find(mode);
    return it == m_searchModes.end() ? nullptr : &it->second;
  }

  // 0 waiting for the platform, 1 online, 3 from the start of shutdown.
  int GetState() const { return m_state; }
  bool IsReady() const { return m_state != 0; }
  uint32_t GetFlags() const { return m_flags; }
  void SetFlags(uint32_t flags) { m_flags = flags; }
  CListenerList& GetEventListeners() { return m_events; }
  const CSettings& GetSettings() const { return m_settings; }
  const SServices& GetServices() const { return m_services; }

  CProfileManager* GetProfileManager() const { return m_services.profiles; }
  CAchievementManager* GetAchievementManager() const { return m_services.achievements; }
  CPresenceManager* GetPresenceManager() const { return m_services.presence; }
  CVariableManager* GetVariableManager() const { return m_services.variables; }
  CFriendManager* GetFriendManager() const { return m_services.friends; }
  CCommunityManager* GetCommunityManager() const { return m_services.community; }
  CMatchmaking* GetMatchmaking() const { return m_services.matchmaking; }
  Leaderboard::CManager* GetLeaderboardManager() const { return m_services.leaderboards; }
  Content::CManager* GetContentManager() const { return m_services.content; }
  Statistic::CManager* GetStatisticManager() const { return m_services.statistics; }
  File::CLoader* GetFileLoader() const { return m_services.loader; }

 protected:
  CMain() = default;

  uint32_t m_flags = 0;
  CListenerList m_events;
  SServices m_services;
  std::map<int32_t, SAchievementRecord> m_achievements;
  std::map<std::string, int32_t> m_achievementIds;
  std::map<int32_t, SStatisticRecord> m_statistics;
  std::map<std::string, int32_t> m_statisticIds;
  std::map<int32_t, int32_t> m_contentToPlatform;
  std::map<int32_t, int32_t> m_platformToContent;
  std::vector<SChannelEntry> m_channels;
  std::map<int32_t, SSearchMode> m_searchModes;
  CSettings m_settings;
  int m_state = 0;

 private:
  static std::atomic<CMain*> s_instance;
  static std::atomic<bool> s_destroyed;
  static std::atomic<bool> s_initialised;
};

inline CMain* GetMain() { return CMain::GetInstance(); }

}  // namespace Network
