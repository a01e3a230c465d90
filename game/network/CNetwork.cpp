#include "game/network/CNetwork.h"

#include "game/network/CMain.h"

namespace Client {

CNetwork::CNetwork(const std::string& rootPath, const std::string& gameFolder, bool option)
    : m_rootPath(rootPath), m_gameFolder(gameFolder), m_option(option) {
  Network::GetMain()->Init();
}

void CNetwork::Update(float seconds) { Network::GetMain()->Update(seconds); }

void CNetwork::UnlockAchievement(int32_t achievementId) {
  if (achievementId < kFirstAchievement || achievementId > kLastAchievement || AreStatsDisabled()) return;
  ++m_achievements[achievementId];
}

float CNetwork::GetStatFloat(int32_t statId) {
  auto it = m_floats.find(statId);
  return it == m_floats.end() ? 0.0f : it->second;
}

int32_t CNetwork::GetStatInt(int32_t statId) {
  auto it = m_ints.find(statId);
  return it == m_ints.end() ? 0 : it->second;
}

}  // namespace Client
