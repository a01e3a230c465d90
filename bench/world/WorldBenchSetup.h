// What the strategic benchmarks (and the world-map fuzz driver) hand the world in place of the online
// services: a network that answers nothing and stores nothing.
#pragma once

#include <cstdint>

#include "game/logic/CNetwork.h"

namespace Logic::BK {

class CWorldBenchNetwork : public CNetwork {
 public:
  explicit CWorldBenchNetwork(bool statsDisabled = false) : m_statsDisabled(statsDisabled) {}
  void UnlockAchievement(int32_t) override {}
  bool IsContentAvailable(int32_t) override { return false; }
  void MountContent(const SContentPair&) override {}
  void UnmountContent(const SContentPair&) override {}
  void SetStatFloat(int32_t, float) override {}
  void SetStatInt(int32_t, int32_t) override {}
  void AddStatInt(int32_t, int32_t) override {}
  float GetStatFloat(int32_t) override { return 0.0f; }
  int32_t GetStatInt(int32_t) override { return 0; }
  void StoreStats() override {}
  bool AreStatsDisabled() override { return m_statsDisabled; }
  void SetStatsDisabled(bool) override {}

 private:
  bool m_statsDisabled;
};

}  // namespace Logic::BK
