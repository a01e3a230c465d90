// The game's network client: configures the online services, updates them every frame, answers whether
// the game's data was found modified, and is the rules' way to achievements, statistics and content.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/game/CNetwork.h"

namespace Network {
class CMain;
}

namespace Client {

class CNetwork : public Game::BK::CNetwork {
 public:
  static constexpr int32_t kFirstAchievement = 62;
  static constexpr int32_t kLastAchievement = 83;
  static constexpr int32_t kBulletsFired = 9;
  static constexpr int32_t kMeleeKills = 7;
  static constexpr int32_t kMeleeKillsOfContent = 27;
  static constexpr int32_t kMeleeKillsContent = 5;
  static constexpr int32_t kContentIds = 7;
  // How long a mount waits for its paks before it counts the group as not ready.
  static constexpr double kMountWaitSeconds = 30.0;

  // rootPath: the data root; gameFolder: the user's game folder; option: the client flag byte;
  // dataPath: the application's data path (the folder searched for content descriptors).
  CNetwork(const std::string& rootPath, const std::string& gameFolder, bool option,
           const std::string& dataPath = std::string());
  ~CNetwork() override = default;

  // Only ids 62..83, and not while statistics are disabled.
  void UnlockAchievement(int32_t achievementId) override;
  // True when the content manager holds a package of that id.
  bool IsContentAvailable(int32_t contentId) override;
  // Mounts the group and waits (pumping the online services) until its paks are ready or have failed,
  // at most kMountWaitSeconds; a group that is then not ready or differs from its checksums switches
  // statistics off until it is unmounted. Content ids outside 0..6 mount nothing.
  void MountContent(const Logic::BK::SContentPair& content) override;
  void UnmountContent(const Logic::BK::SContentPair& content) override;
  // Mounts the group for the look and unmounts it again, so that what was mounted before stays so.
  std::string RefuseContentStart(const Logic::BK::SContentPair& content,
                                 const std::vector<std::string>& files) override;
  // Writes do nothing while statistics are disabled; reads still answer.
  void SetStatFloat(int32_t statId, float value) override;
  void SetStatInt(int32_t statId, int32_t value) override;
  void AddStatInt(int32_t statId, int32_t delta) override;
  float GetStatFloat(int32_t statId) override;
  int32_t GetStatInt(int32_t statId) override;
  void StoreStats() override;
  // Also when the application's data check failed, or while a modified content group is mounted.
  bool AreStatsDisabled() override { return m_statsDisabled || m_dataModified || m_modifiedGroups != 0; }
  void SetStatsDisabled(bool disabled) override { m_statsDisabled = disabled; }
  void WriteRegistryDword(const std::string& subKey, const std::string& name, uint32_t value) override;
  uint32_t ReadRegistryDword(const std::string& subKey, const std::string& name, uint32_t fallback) override;

  void Update(float seconds);
  // True when the application's data check failed.
  bool IsModified() const { return m_dataModified; }
  void SetDataModified(bool modified) { m_dataModified = modified; }
  const std::string& GetRootPath() const { return m_rootPath; }
  const std::string& GetGameFolder() const { return m_gameFolder; }
  int32_t GetMountCount(int32_t contentId) const {
    return contentId >= 0 && contentId < kContentIds ? m_mountCounts[contentId] : 0;
  }
  int32_t GetModifiedGroups() const { return m_modifiedGroups; }

 private:
  void Configure(bool option, const std::string& dataPath);

  Network::CMain* m_main;
  std::string m_rootPath;
  std::string m_gameFolder;
  bool m_dataModified = false;
  bool m_statsDisabled = false;
  int32_t m_mountCounts[kContentIds] = {};
  int32_t m_modifiedGroups = 0;
  // Per mounted (content id, group row), the check result of each mount still standing: true when the
  // group counted as modified. Unmounts undo exactly what their mount did.
  std::map<std::pair<int32_t, int32_t>, std::vector<bool>> m_mountResults;
};

// The platform name of an achievement id (62..83), or null.
const char* GetNetworkAchievementName(int32_t achievementId);

}  // namespace Client
