// The 42 counters of what a character has done. A mercenary's counters also feed the platform's
// statistics and unlock achievements through the rules' network interface.
#pragma once

#include <cstdint>

#include "game/logic/strategic/CFileObject.h"

namespace Logic::BK {

class CNetwork;

class CWorldCharacterStatistics : public CFileObject {
 public:
  static constexpr int32_t kCounterCount = 42;

  CWorldCharacterStatistics(int32_t ownerFlag, CNetwork* network);

  bool Load(CBaseStreamIn& in, uint16_t version) override;
  bool Save(CBaseStreamOut& out) override;

  // Indices outside 0..41 are ignored.
  void Set(int32_t index, int32_t value);
  void Add(int32_t index, int32_t amount);
  int32_t Get(int32_t index) const;

  // Only an owner flag of 0 (a mercenary) reports to the network.
  void SetOwnerFlag(int32_t flag) { m_ownerFlag = flag; }
  int32_t GetOwnerFlag() const { return m_ownerFlag; }
  CNetwork* GetNetwork() const { return m_network; }

  // The network statistic a counter forwards to, NETSTAT_NONE (32) for none.
  static int32_t GetCounterStat(int32_t index);

 private:
  int32_t m_ownerFlag;
  CNetwork* m_network;
  int32_t m_counters[kCounterCount] = {};
};

}  // namespace Logic::BK
