/*
 * Builds, steps and tears down the managers behind the online services, all over one platform
 * client. The constructor makes them, Init lends their addresses to the shared service block, and
 * Update steps them in a fixed order before it runs the platform's callbacks. This object keeps
 * ownership throughout, so the lent pointers are good only while it lives. The state goes from 0
 * to 1 at the end of an Update that finds achievements, statistics and profile 0 all ready.
 */
#include "game/network/CMainSteam.h"

#include "game/network/CAchievementManagerSteam.h"
#include "game/network/CCommunityManager.h"
#include "game/network/CFriendManager.h"
#include "game/network/CMatchmakingSteam.h"
#include "game/network/CPacketManagerSteam.h"
#include "game/network/CPresenceManager.h"
#include "game/network/CProfileManagerSteam.h"
#include "game/network/CVariableManager.h"
#include "game/network/content/CManager.h"
#include "game/network/file/CLoader.h"
#include "game/network/leaderboard/CManager.h"
#include "game/network/statistic/CManagerSteam.h"
#include "platform/steam/SteamUniverse.h"

namespace Network {

// Several managers receive *this while it is still being built, and getters such as
// GetPacketManager dereference a pointer that is null until its step has run. A manager's
// constructor may therefore use only managers made before it.
CMainSteam::CMainSteam(Steam::CClient& client, Trace trace) : m_client(client), m_trace(std::move(trace)) {
  Step("make packets");
  m_packets = std::make_unique<CPacketManagerSteam>(*this, m_client);
  Step("make loader");
  m_loader = std::make_unique<File::CLoader>(*this);
  Step("make profiles");
  m_profiles = std::make_unique<CProfileManagerSteam>(m_client);
  Step("make achievements");
  m_achievements = std::make_unique<CAchievementManagerSteam>(*this, m_client);
  Step("make presence");
  m_presence = std::make_unique<CPresenceManagerWin32>();
  Step("make variables");
  m_variables = std::make_unique<CVariableManagerWin32>();
  Step("make friends");
  m_friends = std::make_unique<CFriendManagerWin32>();
  Step("make community");
  m_community = std::make_unique<CCommunityManagerWin32>(m_client);
  Step("make matchmaking");
  m_matchmaking = std::make_unique<CMatchmakingSteam>(*this, m_client);
  Step("make leaderboards");
  m_leaderboards = std::make_unique<Leaderboard::CManagerWin32>();
  Step("make content");
  m_content = std::make_unique<Content::CManagerSteam>(*this);
  Step("make statistics");
  m_statistics = std::make_unique<Statistic::CManagerSteam>(*this, m_client);
}

// The loader goes first although it was made second. The packet manager goes last, so it is still
// there when the matchmaking destructor closes its rooms.
CMainSteam::~CMainSteam() {
  Step("free loader");
  m_loader.reset();
  Step("free statistics");
  m_statistics.reset();
  Step("free content");
  m_content.reset();
  Step("free leaderboards");
  m_leaderboards.reset();
  Step("free matchmaking");
  m_matchmaking.reset();
  Step("free community");
  m_community.reset();
  Step("free friends");
  m_friends.reset();
  Step("free variables");
  m_variables.reset();
  Step("free presence");
  m_presence.reset();
  Step("free achievements");
  m_achievements.reset();
  Step("free profiles");
  m_profiles.reset();
  Step("free packets");
  m_packets.reset();
  // The block holds plain pointers to the managers just freed, so it is emptied before the base
  // destructor runs.
  m_services = SServices{};
}

bool CMainSteam::Init(SServices& services) {
  services.profiles = m_profiles.get();
  services.achievements = m_achievements.get();
  services.presence = m_presence.get();
  services.variables = m_variables.get();
  services.friends = m_friends.get();
  services.community = m_community.get();
  services.matchmaking = m_matchmaking.get();
  services.leaderboards = m_leaderboards.get();
  services.content = m_content.get();
  services.statistics = m_statistics.get();
  services.loader = m_loader.get();
  m_profiles->CreateProfiles();
  return true;
}

void CMainSteam::Update(float seconds) {
  Step("packets");
  m_packets->Update(seconds);
  Step("profiles");
  m_profiles->Update(seconds);
  Step("matchmaking");
  m_matchmaking->Update(seconds);
  Step("leaderboards");
  m_leaderboards->Update(seconds);
  Step("community");
  m_community->Update();
  Step("content");
  m_content->Update();
  Step("achievements");
  m_achievements->Update(seconds);
  // Statistics count as ready from the first update, also when that update already made the
  // achievements ready (a first frame over 10 s), which would otherwise keep the state at 0 for good.
  Step("statistics-ready");
  if (!m_statistics->IsReady()) m_statistics->SetReady();
  Step("callbacks");
  // Callbacks run after the managers, so a manager's Update sees what they deliver one frame
  // later, while the state check below sees it in this frame.
  m_client.RunCallbacks();
  Step("state");
  CProfile* primary = m_profiles->GetProfile(0);
  // Only state 0 moves on, so the 3 set by a shutdown is not turned back into 1.
  if (m_state == 0 && m_achievements->IsReady() && m_statistics->IsReady() && primary != nullptr &&
      primary->IsSignedIn())
    m_state = 1;
}

}  // namespace Network
