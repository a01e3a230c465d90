/*
 * Connects the game to the online layer: it sets up the shared network object, registers
 * statistics and achievements, and passes later reads and changes to that object's managers.
 * Managers are fetched at each use and may be absent, in which case calls do nothing or return a
 * default. Content groups are mounted and unmounted in pairs, with a record of which mounts were
 * modified or unfinished. That record and the mount counts must change together, since one
 * statistic also depends on whether its package is mounted.
 */
#include "game/client/CNetwork.h"

#include "game/network/CAchievementManager.h"
#include "game/network/CGameRegistryKey.h"
#include "game/network/CMain.h"
#include "game/network/CNetworkContentKey.h"
#include "game/network/CProfile.h"
#include "game/network/content/CManager.h"
#include "game/network/statistic/CManager.h"
#include "platform/steam/SteamClient.h"
#include "platform/win32/WinKernel.h"
#include "platform/win32/WinMessageBox.h"

namespace Client {
namespace {

// Indexed by achievement id minus kFirstAchievement, so the order matters: an entry inserted in
// the middle would shift the names of all later ids.
constexpr const char* kAchievementNames[] = {
    "ACH_PEACEMAKER",      "ACH_MY_WIFE_CAN_WAIT",  "ACH_WARRIOR_WITHIN",
    "ACH_TARVISH_WARRIOR", "ACH_GERMAN_WEAPONS",    "ACH_TRUE_BELIEVER",
    "ACH_SHOWDOWN_TEMPLE", "ACH_BUSINESS_PARTNERS", "ACH_GODLIKE",
    "ACH_TACTICIAN",       "ACH_SELF_RELIANCE",     "ACH_BULLET_SPONGE",
    "ACH_WARHERO",         "ACH_FIELD_EXPERIENCE",  "ACH_RESUPPLY",
    "ACH_ONE_MAN_ARMY",    "ACH_DEAD_MAN_WALKING",  "ACH_MULE",
    "ACH_FRANKENSTEIN",    "ACH_ECONOMIST",         "ACH_HIRED_LOYALTY",
    "ACH_BLOODY_SNOW",
};
// Catches a missing or surplus name, but not two names in the wrong order.
static_assert(sizeof(kAchievementNames) / sizeof(kAchievementNames[0]) ==
              CNetwork::kLastAchievement - CNetwork::kFirstAchievement + 1);

// Gives null when there is no profile manager.
Network::CProfile* Primary(Network::CMain* main) {
  Network::CProfileManager* profiles = main->GetProfileManager();
  return profiles != nullptr ? profiles->GetPrimaryProfile() : nullptr;
}

// Lists every package the content manager finds, for whoever reads the debugger output.
void ListContent(void*, void*, intptr_t argument) {
  // The listener interface passes the package as an integer that carries its pointer.
  const auto* item = reinterpret_cast<const Network::Content::CContent*>(argument);
  if (!item) return;
  const std::string line = "Content package \"" + item->GetDescriptor().name + "\" (content id " +
                           std::to_string(item->GetContentId()) + ", " +
                           std::to_string(item->GetGroupCount()) + " groups)\n";
  Win32::OutputDebugStringA(line.c_str());
}

// Both values become double before the division, so fractions of a second survive.
double Seconds() {
  return static_cast<double>(Win32::QueryPerformanceCounter()) /
         static_cast<double>(Win32::QueryPerformanceFrequency());
}

}  // namespace

// Ids outside the range give null, so callers must check before using the result as text.
const char* GetNetworkAchievementName(int32_t achievementId) {
  if (achievementId < CNetwork::kFirstAchievement || achievementId > CNetwork::kLastAchievement)
    return nullptr;
  return kAchievementNames[achievementId - CNetwork::kFirstAchievement];
}

CNetwork::CNetwork(const std::string& rootPath, const std::string& gameFolder, bool option,
                   const std::string& dataPath)
    : m_main(Network::GetMain()), m_rootPath(rootPath), m_gameFolder(gameFolder) {
  Configure(option, dataPath);
}

// The settings must be complete before Initialise receives them. Registration and the content
// listener follow, because they work on the initialised network object.
void CNetwork::Configure(bool option, const std::string& dataPath) {
  Network::CSettings settings;
  settings.m_dataFolder = dataPath;
  settings.m_appId = Steam::GetAppId();
  settings.m_appIdHigh = 0;
  for (int32_t channel : {0, 1, 6, 2}) settings.m_channels[channel] = 16;
  settings.m_clientFlag = option ? 1 : 0;
  // The content key only makes the packages unreadable to casual tools; it protects nothing.
  static_assert(sizeof(kNetworkContentKey) == Network::CSettings::kKeyBytes + 1);
  settings.SetContentKey(reinterpret_cast<const uint8_t*>(kNetworkContentKey));
  m_main->Initialise(settings);
  // Ids run from 0 up to, but not including, NETSTAT_NONE, and each starts as integer 0.
  for (int32_t id = 0; id < Logic::BK::NETSTAT_NONE; ++id)
    m_main->RegisterStatistic(id, Logic::BK::GetNetworkStatName(id), Network::Statistic::CValue::Int(0));
  for (int32_t id = kFirstAchievement; id <= kLastAchievement; ++id)
    m_main->RegisterAchievement(id, GetNetworkAchievementName(id));
  if (Network::Content::CManager* content = m_main->GetContentManager())
    content->GetListeners().Add(&ListContent, nullptr);
}

bool CNetwork::IsContentAvailable(int32_t contentId) {
  Network::Content::CManager* content = m_main->GetContentManager();
  return content != nullptr && content->GetContent(contentId);
}

// Mounts one group and waits until it has loaded or the time limit has passed. Each mount that
// gets past the lookup leaves one entry in the results and adds one to the package's count, even
// if it timed out, so that UnmountContent can take back exactly that. An id out of range or an
// unknown package changes nothing.
void CNetwork::MountContent(const Logic::BK::SContentPair& pair) {
  // The counters hold seven ids; a descriptor or savegame may name any.
  if (pair.contentId < 0 || pair.contentId >= kContentIds) return;
  Network::Content::CManager* content = m_main->GetContentManager();
  Network::File::CRef<Network::Content::CContent> item =
      content ? content->FindContent(pair.contentId) : Network::File::CRef<Network::Content::CContent>();
  if (!item) return;
  item->MountGroup(pair.group);
  // The loads run on the loader's worker; the online services are pumped so that finished paks mount.
  // A worker that never finishes must not hang the game: past the limit the group counts as not ready.
  // A scripted run's clock stands still while nothing pumps: there the waits of 1 ms are counted instead.
  const double start = Seconds();
  long waits = 0;
  bool ready = true;
  while (item->GetGroupState(pair.group) == Network::Content::CContent::kLoading) {
    // With a fixed clock each wait counts as a millisecond, so a limit of 5 seconds would allow
    // 5000 waits; otherwise the elapsed time decides.
    const bool late = Win32::IsFixedClock() ? ++waits > static_cast<long>(kMountWaitSeconds * 1000.0)
                                            : Seconds() - start > kMountWaitSeconds;
    if (late) {
      ready = false;
      break;
    }
    Update(0.0f);
    // The update may have finished the load, and this check then saves a needless sleep.
    if (item->GetGroupState(pair.group) != Network::Content::CContent::kLoading) break;
    Win32::Sleep(1);
  }
  // A group that is not ready counts as modified without its files being asked about.
  const bool modified =
      !ready || item->HasModifiedFiles(pair.group) != Network::Content::CContent::kUnmodified;
  if (modified) ++m_modifiedGroups;
  // The same group may be mounted several times, so its results form a stack with the newest last.
  m_mountResults[{pair.contentId, pair.group}].push_back(modified);
  ++m_mountCounts[pair.contentId];
}

// Returns an empty string when the level may start, otherwise the reason it may not. The group is
// mounted only for the check and released before returning, so the counters end where they began.
std::string CNetwork::RefuseContentStart(const Logic::BK::SContentPair& pair,
                                         const std::vector<std::string>& files) {
  Network::Content::CManager* content = m_main->GetContentManager();
  // The id is checked here as well, because MountContent ignores a bad id silently and the check
  // would then run on a group that was never mounted.
  Network::File::CRef<Network::Content::CContent> item =
      content && pair.contentId >= 0 && pair.contentId < kContentIds
          ? content->FindContent(pair.contentId)
          : Network::File::CRef<Network::Content::CContent>();
  if (!item) return "The level package cannot be found.";
  MountContent(pair);
  const std::string refusal = Network::Content::RefuseIncompleteGroup(*item, pair.group, files);
  UnmountContent(pair);
  if (!refusal.empty())
    Network::Content::ReportRefusedPackage("\"" + item->GetDescriptor().name + "\"", refusal);
  return refusal;
}

// Undoes the latest mount of the group. The counters are left alone if the package is unknown, if
// it declines the unmount, or if no mount was recorded.
void CNetwork::UnmountContent(const Logic::BK::SContentPair& pair) {
  if (pair.contentId < 0 || pair.contentId >= kContentIds) return;
  Network::Content::CManager* content = m_main->GetContentManager();
  Network::File::CRef<Network::Content::CContent> item =
      content ? content->FindContent(pair.contentId) : Network::File::CRef<Network::Content::CContent>();
  if (!item || !item->UnmountGroup(pair.group)) return;
  auto results = m_mountResults.find({pair.contentId, pair.group});
  if (results == m_mountResults.end() || results->second.empty()) return;
  // Only a mount that had raised the modified total lowers it again. For results {false, true},
  // the first unmount subtracts one and the second nothing.
  if (results->second.back()) --m_modifiedGroups;
  results->second.pop_back();
  // Empty stacks are removed, so the map holds only groups that are still mounted.
  if (results->second.empty()) m_mountResults.erase(results);
  if (m_mountCounts[pair.contentId] > 0) --m_mountCounts[pair.contentId];
}

// Uses the same key prefix as ReadRegistryDword, so a value written here is found again under the
// same subKey and name.
void CNetwork::WriteRegistryDword(const std::string& subKey, const std::string& name, uint32_t value) {
  CGameRegistryKey key("BrennockEF\\" + subKey);
  key.WriteDword(name, value);
}

uint32_t CNetwork::ReadRegistryDword(const std::string& subKey, const std::string& name, uint32_t fallback) {
  CGameRegistryKey key("BrennockEF\\" + subKey);
  return key.ReadDword(name, fallback);
}

void CNetwork::Update(float seconds) { m_main->Update(seconds); }

// Ids out of range are ignored, as is every unlock while statistics are disabled.
void CNetwork::UnlockAchievement(int32_t achievementId) {
  if (achievementId < kFirstAchievement || achievementId > kLastAchievement || AreStatsDisabled()) return;
  if (Network::CAchievementManager* achievements = m_main->GetAchievementManager())
    achievements->Unlock(Primary(m_main), achievementId);
}

// Sets the value without storing it; that takes a later StoreStats.
void CNetwork::SetStatFloat(int32_t statId, float value) {
  if (AreStatsDisabled()) return;
  if (Network::Statistic::CManager* statistics = m_main->GetStatisticManager())
    statistics->SetStat(Primary(m_main), statId, Network::Statistic::CValue::Float(value));
}

// Sets an integer statistic and, except for shots, stores it at once. A change to the main melee
// count also calls this method again for the package's count; that call has another id, so it goes
// no deeper.
void CNetwork::SetStatInt(int32_t statId, int32_t value) {
  if (AreStatsDisabled()) return;
  Network::Statistic::CManager* statistics = m_main->GetStatisticManager();
  if (statistics == nullptr) return;
  // Must be read before the new value is set, or the change computed below would be zero.
  const int32_t old = GetStatInt(statId);
  statistics->SetStat(Primary(m_main), statId, Network::Statistic::CValue::Int(value));
  // Shots change too often to store each one.
  if (statId == kBulletsFired) return;
  statistics->StoreStats();
  // The package's own melee count follows the main one while that package is mounted.
  if (statId == kMeleeKills && m_mountCounts[kMeleeKillsContent] >= 1) {
    // The package's count moves by the difference, not to the same value: if the main count goes
    // from 10 to 13, a package count of 4 becomes 7. Unsigned arithmetic wraps on overflow, where
    // signed overflow would be undefined.
    const uint32_t change = static_cast<uint32_t>(value) - static_cast<uint32_t>(old);
    SetStatInt(kMeleeKillsOfContent,
               static_cast<int32_t>(static_cast<uint32_t>(GetStatInt(kMeleeKillsOfContent)) + change));
  }
}

// Reads, adds and sets through SetStatInt, so storing and the melee rule apply here too. A
// negative delta subtracts, as the unsigned sum wraps.
void CNetwork::AddStatInt(int32_t statId, int32_t delta) {
  if (AreStatsDisabled()) return;
  SetStatInt(statId,
             static_cast<int32_t>(static_cast<uint32_t>(GetStatInt(statId)) + static_cast<uint32_t>(delta)));
}

// Converts a statistic held as an integer; without a statistic manager the result is 0.
float CNetwork::GetStatFloat(int32_t statId) {
  Network::Statistic::CManager* statistics = m_main->GetStatisticManager();
  if (statistics == nullptr) return 0.0f;
  Network::Statistic::CValue value;
  statistics->GetStat(Primary(m_main), statId, value);
  return value.GetKind() == Network::Statistic::CValue::kFloat ? value.GetFloat()
                                                               : static_cast<float>(value.GetInt());
}

// The counterpart for integers: a value held as a float loses its fraction, so 2.9 reads as 2.
int32_t CNetwork::GetStatInt(int32_t statId) {
  Network::Statistic::CManager* statistics = m_main->GetStatisticManager();
  if (statistics == nullptr) return 0;
  Network::Statistic::CValue value;
  statistics->GetStat(Primary(m_main), statId, value);
  return value.GetKind() == Network::Statistic::CValue::kInt32 ? value.GetInt()
                                                               : static_cast<int32_t>(value.GetFloat());
}

// Stores what earlier calls only set, such as float values and the shot count, unless statistics
// are disabled.
void CNetwork::StoreStats() {
  if (AreStatsDisabled()) return;
  if (Network::Statistic::CManager* statistics = m_main->GetStatisticManager()) statistics->StoreStats();
}

}  // namespace Client
