// The statistics manager over the platform's user statistics; ready from the main object's first update.
#pragma once

#include "game/network/statistic/CManager.h"

namespace Steam {
class CClient;
}

namespace Network {
class CMain;
}

namespace Network::Statistic {

class CManagerSteam : public CManager {
 public:
  CManagerSteam(CMain& main, Steam::CClient& client) : m_main(main), m_client(client) {}

  bool SetStat(CProfile* profile, int32_t id, const CValue& value) override;
  void GetStat(CProfile* profile, int32_t id, CValue& value) override;
  bool IsBusy() override { return !m_ready; }
  bool StoreStats() override;

  bool IsReady() const { return m_ready; }
  void SetReady() { m_ready = true; }

 private:
  CMain& m_main;
  Steam::CClient& m_client;
  bool m_ready = false;
};

}  // namespace Network::Statistic
