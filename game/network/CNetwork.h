// The game's network client: configures the online services, updates them every frame, answers whether
// the game's data was found modified, and is the rules' way to achievements, statistics and content.
#pragma once

#include <map>
#include <string>

#include "game/logic/CNetwork.h"

namespace Client {

class CNetwork : public Logic::BK::CNetwork {
 public:
  static constexpr int32_t kFirstAchievement = 62;
  static constexpr int32_t kLastAchievement = 83;

  // rootPath: the data root; gameFolder: the user's game folder; option: the client flag byte.
  CNetwork(const std::string& rootPath, const std::string& gameFolder, bool option);
  ~CNetwork() override = default;

  // Only ids 62..83, and not while statistics are disabled.
  void UnlockAchievement(int32_t achievementId) override;
  // The platform's content comes with the online services; until then nothing is available.
  bool IsContentAvailable(int32_t) override { return false; }
  void MountContent(const Logic::BK::SContentPair&) override {}
  void UnmountContent(const Logic::BK::SContentPair&) override {}
  void SetStatFloat(int32_t statId, float value) override { m_floats[statId] = value; }
  void SetStatInt(int32_t statId, int32_t value) override { m_ints[statId] = value; }
  void AddStatInt(int32_t statId, int32_t delta) override { m_ints[statId] = GetStatInt(statId) + delta; }
  float GetStatFloat(int32_t statId) override;
  int32_t GetStatInt(int32_t statId) override;
  void StoreStats() override { ++m_stores; }
  // Also when the application's data check failed.
  bool AreStatsDisabled() override { return m_statsDisabled || m_dataModified; }
  void SetStatsDisabled(bool disabled) override { m_statsDisabled = disabled; }
  const std::map<int32_t, int32_t>& GetAchievements() const { return m_achievements; }

  void Update(float seconds);
  // True when the application's data check failed.
  bool IsModified() const { return m_dataModified; }
  void SetDataModified(bool modified) { m_dataModified = modified; }
  const std::string& GetRootPath() const { return m_rootPath; }
  const std::string& GetGameFolder() const { return m_gameFolder; }

 private:
  std::string m_rootPath;
  std::string m_gameFolder;
  bool m_option;
  bool m_dataModified = false;
  bool m_statsDisabled = false;
  int m_stores = 0;
  std::map<int32_t, float> m_floats;
  std::map<int32_t, int32_t> m_ints;
  std::map<int32_t, int32_t> m_achievements;
};

}  // namespace Client
