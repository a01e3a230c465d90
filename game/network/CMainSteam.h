// The main object of this platform: makes the platform's managers over one platform client, updates
// them in the frame order and reports online once the stored statistics are known and profile 0 has
// signed in.
#pragma once

#include <functional>
#include <memory>

#include "game/network/CMain.h"

namespace Steam {
class CClient;
}

namespace Network {

class CPacketManagerSteam;
class CProfileManagerSteam;
class CAchievementManagerSteam;
class CPresenceManagerWin32;
class CVariableManagerWin32;
class CFriendManagerWin32;
class CCommunityManagerWin32;
class CMatchmakingSteam;
namespace Leaderboard {
class CManagerWin32;
}
namespace Content {
class CManagerSteam;
}
namespace Statistic {
class CManagerSteam;
}

class CMainSteam : public CMain {
 public:
  // Receives the name of each construction, update and destruction step as it runs.
  using Trace = std::function<void(const char* step)>;

  explicit CMainSteam(Steam::CClient& client, Trace trace = {});
  ~CMainSteam() override;

  bool Init(SServices& services) override;
  void Update(float seconds) override;
  bool CanShutDown() override { return true; }

  Steam::CClient& GetClient() { return m_client; }
  CPacketManagerSteam& GetPacketManager() { return *m_packets; }
  CProfileManagerSteam& GetProfiles() { return *m_profiles; }
  CAchievementManagerSteam& GetAchievements() { return *m_achievements; }
  Statistic::CManagerSteam& GetStatistics() { return *m_statistics; }
  CCommunityManagerWin32& GetCommunity() { return *m_community; }
  Content::CManagerSteam& GetContent() { return *m_content; }
  void SetTrace(Trace trace) { m_trace = std::move(trace); }

 private:
  void Step(const char* name) {
    if (m_trace) m_trace(name);
  }

  Steam::CClient& m_client;
  Trace m_trace;
  std::unique_ptr<CPacketManagerSteam> m_packets;
  std::unique_ptr<CProfileManagerSteam> m_profiles;
  std::unique_ptr<CAchievementManagerSteam> m_achievements;
  std::unique_ptr<CPresenceManagerWin32> m_presence;
  std::unique_ptr<CVariableManagerWin32> m_variables;
  std::unique_ptr<CFriendManagerWin32> m_friends;
  std::unique_ptr<CCommunityManagerWin32> m_community;
  std::unique_ptr<CMatchmakingSteam> m_matchmaking;
  std::unique_ptr<Leaderboard::CManagerWin32> m_leaderboards;
  std::unique_ptr<Content::CManagerSteam> m_content;
  std::unique_ptr<Statistic::CManagerSteam> m_statistics;
  std::unique_ptr<File::CLoader> m_loader;
};

}  // namespace Network
