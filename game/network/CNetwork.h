// The game's network client: configures the online services, updates them every frame, answers whether
// the game's data was found modified, and is the rules' way to achievements, statistics and content.
#pragma once

#include <string>

#include "game/logic/CNetwork.h"

namespace Network {
class CMain;
}

namespace Client {

class CNetwork : public Logic::BK::CNetwork {
 public:
  static constexpr int32_t kFirstAchievement = 62;
  static constexpr int32_t kLastAchievement = 83;
  static constexpr int32_t kBulletsFired = 9;

  // rootPath: the data root; gameFolder: the user's game folder; option: the client flag byte;
  // dataPath: the application's data path (the folder searched for content descriptors).
  CNetwork(const std::string& rootPath, const std::string& gameFolder, bool option,
           const std::string& dataPath = std::string());
  ~CNetwork() override = default;

  // Only ids 62..83, and not while statistics are disabled.
  void UnlockAchievement(int32_t achievementId) override;
  // The platform's content comes with the content packages; until then nothing is available.
  bool IsContentAvailable(int32_t) override { return false; }
  void MountContent(const Logic::BK::SContentPair&) override {}
  void UnmountContent(const Logic::BK::SContentPair&) override {}
  // Writes do nothing while statistics are disabled; reads still answer.
  void SetStatFloat(int32_t statId, float value) override;
  void SetStatInt(int32_t statId, int32_t value) override;
  void AddStatInt(int32_t statId, int32_t delta) override;
  float GetStatFloat(int32_t statId) override;
  int32_t GetStatInt(int32_t statId) override;
  void StoreStats() override;
  // Also when the application's data check failed.
  bool AreStatsDisabled() override { return m_statsDisabled || m_dataModified; }
  void SetStatsDisabled(bool disabled) override { m_statsDisabled = disabled; }

  void Update(float seconds);
  // True when the application's data check failed.
  bool IsModified() const { return m_dataModified; }
  void SetDataModified(bool modified) { m_dataModified = modified; }
  const std::string& GetRootPath() const { return m_rootPath; }
  const std::string& GetGameFolder() const { return m_gameFolder; }

 private:
  void Configure(bool option, const std::string& dataPath);

  Network::CMain* m_main;
  std::string m_rootPath;
  std::string m_gameFolder;
  bool m_dataModified = false;
  bool m_statsDisabled = false;
};

// The platform name of an achievement id (62..83), or null.
const char* GetNetworkAchievementName(int32_t achievementId);

}  // namespace Client
