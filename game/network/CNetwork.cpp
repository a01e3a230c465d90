/*
 * Translates the game rules' achievement and statistic ids into calls on the online services. The
 * constructor configures the shared main object and registers every id with it, and later calls
 * fetch the manager and the primary profile anew each time. Writes stop at AreStatsDisabled, while
 * reads go through regardless. A missing manager turns a write into nothing and a read into 0.
 */
#include "game/network/CNetwork.h"

#include "game/network/CAchievementManager.h"
#include "game/network/CMain.h"
#include "game/network/CNetworkContentKey.h"
#include "game/network/CProfile.h"
#include "game/network/statistic/CManager.h"
#include "platform/steam/SteamClient.h"

namespace Client {
namespace {

// The position is the id minus 62, so the order matters: 62 is ACH_PEACEMAKER and 83 is
// ACH_BLOODY_SNOW.
constexpr const char* kAchievementNames[] = {
    "ACH_PEACEMAKER",       "ACH_MY_WIFE_CAN_WAIT",  "ACH_WARRIOR_WITHIN",   "ACH_TARVISH_WARRIOR",
    "ACH_GERMAN_WEAPONS",   "ACH_TRUE_BELIEVER",     "ACH_SHOWDOWN_TEMPLE",  "ACH_BUSINESS_PARTNERS",
    "ACH_GODLIKE",          "ACH_TACTICIAN",         "ACH_SELF_RELIANCE",    "ACH_BULLET_SPONGE",
    "ACH_WARHERO",          "ACH_FIELD_EXPERIENCE",  "ACH_RESUPPLY",         "ACH_ONE_MAN_ARMY",
    "ACH_DEAD_MAN_WALKING", "ACH_MULE",              "ACH_FRANKENSTEIN",     "ACH_ECONOMIST",
    "ACH_HIRED_LOYALTY",    "ACH_BLOODY_SNOW",
};
// This checks the count, 83 - 62 + 1 = 22, but cannot notice two names that were swapped.
static_assert(sizeof(kAchievementNames) / sizeof(kAchievementNames[0]) ==
              CNetwork::kLastAchievement - CNetwork::kFirstAchievement + 1);

// Null when there is no profile manager or no primary profile; callers pass that null on to the
// managers.
Network::CProfile* Primary(Network::CMain* main) {
  Network::CProfileManager* profiles = main->GetProfileManager();
  return profiles != nullptr ? profiles->GetPrimaryProfile() : nullptr;
}

}  // namespace

// The range test guards the table index: 61 and 84 give null, while 70 gives entry 8, ACH_GODLIKE.
const char* GetNetworkAchievementName(int32_t achievementId) {
  if (achievementId < CNetwork::kFirstAchievement || achievementId > CNetwork::kLastAchievement) return nullptr;
  return kAchievementNames[achievementId - CNetwork::kFirstAchievement];
}

// The main object is borrowed and its address kept, so CMain::DestroyInstance must not run while
// this client is still in use.
CNetwork::CNetwork(const std::string& rootPath, const std::string& gameFolder, bool option,
                   const std::string& dataPath)
    : m_main(Network::GetMain()), m_rootPath(rootPath), m_gameFolder(gameFolder) {
  Configure(option, dataPath);
}

void CNetwork::Configure(bool option, const std::string& dataPath) {
  Network::CSettings settings;
  settings.m_dataFolder = dataPath;
  settings.m_appId = Steam::GetAppId();
  settings.m_appIdHigh = 0;
  for (int32_t channel : {0, 1, 6, 2}) settings.m_channels[channel] = 16;
  settings.m_clientFlag = option ? 1 : 0;
  // The content key only makes the packages unreadable to casual tools; it protects nothing.
  static_assert(sizeof(kNetworkContentKey) == Network::CSettings::kKeyBytes + 1);
  // The pointer carries no length; the assert above ties the array to kKeyBytes, with one byte
  // more for the string's terminating zero.
  settings.SetContentKey(reinterpret_cast<const uint8_t*>(kNetworkContentKey));
  m_main->Initialise(settings);
  // Every statistic starts as the integer 0, also one that is later written as a float; the
  // getters convert between the two kinds.
  for (int32_t id = 0; id < Logic::BK::NETSTAT_NONE; ++id)
    m_main->RegisterStatistic(id, Logic::BK::GetNetworkStatName(id), Network::Statistic::CValue::Int(0));
  // The loop stays inside the table's range, so the name is never null, which the std::string
  // parameter could not take.
  for (int32_t id = kFirstAchievement; id <= kLastAchievement; ++id)
    m_main->RegisterAchievement(id, GetNetworkAchievementName(id));
}

void CNetwork::Update(float seconds) { m_main->Update(seconds); }

void CNetwork::UnlockAchievement(int32_t achievementId) {
  if (achievementId < kFirstAchievement || achievementId > kLastAchievement || AreStatsDisabled()) return;
  if (Network::CAchievementManager* achievements = m_main->GetAchievementManager())
    achievements->Unlock(Primary(m_main), achievementId);
}

// Unlike SetStatInt, this does not store; the value waits for a StoreStats call.
void CNetwork::SetStatFloat(int32_t statId, float value) {
  if (AreStatsDisabled()) return;
  if (Network::Statistic::CManager* statistics = m_main->GetStatisticManager())
    statistics->SetStat(Primary(m_main), statId, Network::Statistic::CValue::Float(value));
}

void CNetwork::SetStatInt(int32_t statId, int32_t value) {
  if (AreStatsDisabled()) return;
  Network::Statistic::CManager* statistics = m_main->GetStatisticManager();
  if (statistics == nullptr) return;
  statistics->SetStat(Primary(m_main), statId, Network::Statistic::CValue::Int(value));
  // Shots change too often to store each one.
  if (statId != kBulletsFired) statistics->StoreStats();
}

// The sum is made in unsigned arithmetic because signed overflow is undefined. 5 plus -2 still
// gives 3, and going past the largest value wraps to the smallest. The write goes through
// SetStatInt, so it is also stored, except for shots.
void CNetwork::AddStatInt(int32_t statId, int32_t delta) {
  if (AreStatsDisabled()) return;
  SetStatInt(statId, static_cast<int32_t>(static_cast<uint32_t>(GetStatInt(statId)) + static_cast<uint32_t>(delta)));
}

// Any kind other than float is read as an integer and converted, so a stored 7 comes back as 7.0.
float CNetwork::GetStatFloat(int32_t statId) {
  Network::Statistic::CManager* statistics = m_main->GetStatisticManager();
  if (statistics == nullptr) return 0.0f;
  Network::Statistic::CValue value;
  statistics->GetStat(Primary(m_main), statId, value);
  return value.GetKind() == Network::Statistic::CValue::kFloat ? value.GetFloat() : static_cast<float>(value.GetInt());
}

// A float statistic loses its fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
int32_t CNetwork::GetStatInt(int32_t statId) {
  Network::Statistic::CManager* statistics = m_main->GetStatisticManager();
  if (statistics == nullptr) return 0;
  Network::Statistic::CValue value;
  statistics->GetStat(Primary(m_main), statId, value);
  return value.GetKind() == Network::Statistic::CValue::kInt32 ? value.GetInt() : static_cast<int32_t>(value.GetFloat());
}

// Needed after float writes and after changes to the shot count, which the setters leave unstored.
void CNetwork::StoreStats() {
  if (AreStatsDisabled()) return;
  if (Network::Statistic::CManager* statistics = m_main->GetStatisticManager()) statistics->StoreStats();
}

}  // namespace Client
