// A main object over its own headless platform client, with two achievements and two statistics.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/network/CAchievementManagerSteam.h"
#include "game/network/CMainSteam.h"
#include "game/network/CProfileManagerSteam.h"
#include "game/network/statistic/CManagerSteam.h"
#include "platform/steam/SteamUniverse.h"

class NetworkTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kApp = 4242;

  NetworkTest() : m_universe(kApp), m_client(m_universe.AddClient("Zoë")) {}

  // Makes the main object (the request for the stored statistics goes out now).
  Network::CMainSteam& Start(Network::CMainSteam::Trace trace = {}) {
    m_main = std::make_unique<Network::CMainSteam>(m_client, std::move(trace));
    Network::CSettings settings;
    settings.m_appId = kApp;
    m_main->Initialise(settings);
    m_main->RegisterAchievement(62, "ACH_PEACEMAKER");
    m_main->RegisterAchievement(70, "ACH_GODLIKE");
    m_main->RegisterStatistic(0, "ENEMIESKILLED", Network::Statistic::CValue::Int(0));
    m_main->RegisterStatistic(1, "ACCURACY", Network::Statistic::CValue::Float(0.25f));
    return *m_main;
  }
  Steam::CUserStats& Stats() { return m_client.UserStats(); }

  Steam::CUniverse m_universe;
  Steam::CClient& m_client;
  std::unique_ptr<Network::CMainSteam> m_main;
};
