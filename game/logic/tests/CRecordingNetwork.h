// A network interface that only writes down what the rules asked of it.
#pragma once

#include <utility>
#include <vector>

#include "game/logic/CNetwork.h"

namespace LogicTest {

// Unlocked achievements and integer stat additions are kept in call order, and the stats switch
// holds what was last set; the other calls do nothing or answer false or zero.
class CRecordingNetwork : public Logic::BK::CNetwork {
 public:
  void UnlockAchievement(int32_t id) override { achievements.push_back(id); }
  bool IsContentAvailable(int32_t) override { return false; }
  void MountContent(const Logic::BK::SContentPair&) override {}
  void UnmountContent(const Logic::BK::SContentPair&) override {}
  void SetStatFloat(int32_t, float) override {}
  void SetStatInt(int32_t, int32_t) override {}
  // Additions are listed one by one, not summed.
  void AddStatInt(int32_t id, int32_t delta) override { added.emplace_back(id, delta); }
  float GetStatFloat(int32_t) override { return 0.0f; }
  int32_t GetStatInt(int32_t) override { return 0; }
  void StoreStats() override {}
  bool AreStatsDisabled() override { return disabled; }
  void SetStatsDisabled(bool on) override { disabled = on; }

  std::vector<int32_t> achievements;
  std::vector<std::pair<int32_t, int32_t>> added;
  // Public, so a test can preset it and see whether a load or a new game changes it.
  bool disabled = false;
};

}  // namespace LogicTest
