// The platform's stats file: any bytes read by a file client give a store of the lines that read well; the
// online services then start over it (request, received, achievement scan, statistic reads and a store) and
// go online within a few updates.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cmake/FuzzTarget.h"
#include "game/network/CAchievementManagerSteam.h"
#include "game/network/CMainSteam.h"
#include "game/network/statistic/CManagerSteam.h"
#include "platform/steam/SteamUniverse.h"

void EfFuzzSeeds(std::vector<std::string>& seeds) {
  Steam::CStatsStore store;
  store.ints["ENEMIESKILLED"] = 12;
  store.floats["ACCURACY"] = 0.5f;
  store.achievements["ACH_PEACEMAKER"] = true;
  store.achievements["ACH_MULE"] = false;
  seeds.push_back(store.Write());
  seeds.push_back(Steam::CStatsStore().Write());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/ef-fuzz-stats-" + std::to_string(::getpid()) + ".txt";
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  Steam::CUniverse universe(7);
  Steam::CClient& client = universe.AddFileClient("fuzz", path);
  {
    Network::CMainSteam main(client);
    Network::CSettings settings;
    settings.m_appId = 7;
    main.Initialise(settings);
    main.RegisterAchievement(62, "ACH_PEACEMAKER");
    main.RegisterAchievement(79, "ACH_MULE");
    main.RegisterStatistic(0, "ENEMIESKILLED", Network::Statistic::CValue::Int(0));
    main.RegisterStatistic(1, "ACCURACY", Network::Statistic::CValue::Float(0.0f));
    for (int i = 0; i < 3 && main.GetState() == 0; ++i) main.Update(1.0f);
    if (main.GetState() != 1) std::abort();
    Network::Statistic::CValue value;
    main.GetStatistics().GetStat(nullptr, 0, value);
    main.GetStatistics().GetStat(nullptr, 1, value);
    main.GetAchievements().Unlock(nullptr, 79);
    main.Update(0.1f);
    if (!main.GetStatistics().StoreStats()) std::abort();
  }
  client.UserStats().Flush(true);  // a store within a second of the last waits for its turn
  std::remove((path + ".bad").c_str());
  // What was stored must read back as it was kept.
  const Steam::CStatsStore kept = client.UserStats().GetStore();
  if (!(Steam::ReadStatsFile(path) == kept)) std::abort();
  return 0;
}
