// The world clock: CWorld::Advance and the periodic blocks it runs.
#include "game/logic/strategic/CWorldClock.h"

#include <cmath>
#include <cstdio>

#include "game/logic/CNetwork.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldAI.h"
#include "game/logic/strategic/CWorldCommunication.h"
#include "game/logic/strategic/CWorldFinances.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldTrader.h"
#include "game/logic/strategic/CWorldTroopManager.h"

namespace Logic::BK {

std::string FormatTimeOfDay(uint32_t seconds) {
  char text[16];
  std::snprintf(text, sizeof(text), "%2.2d:%2.2d", static_cast<int>(GetClockHour(seconds)),
                static_cast<int>(GetClockMinute(seconds)));
  return text;
}

void CWorld::Advance(float dt) {
  float step = static_cast<float>(compression) * dt * 60.0f;
  if (mode == 1) step *= 2.0f;
  fraction += step;
  // Whole seconds are taken at once: subtracting one at a time would stall once the float's step
  // exceeds 1. The result is the same, since each such subtraction is exact.
  uint64_t count = 0;
  if (!std::isfinite(fraction) || fraction < 0.0f) {
    fraction = 0.0f;  // a negative or undefined frame time never runs the clock backwards
  } else if (fraction >= 1.0f) {
    count = static_cast<uint64_t>(fraction);
    fraction -= static_cast<float>(count);
  }
  for (uint64_t i = 0; i < count; ++i) {
    ++seconds;
    const bool minute = seconds % 60 == 0;
    const bool hour = seconds % 3600 == 0;
    const bool day = seconds % 86400 == 0;

    m_finances->Update(seconds, m_eventLog.get());
    Notify(EClockBlock::Second);
    if (day) RunDay();
    if (hour) RunHour();
    if (minute) RunMinute();
    if (hour) RunTraders(day);
    MoveSquads();
  }
  FindPendingEntry();
}

void CWorld::RunDay() {
  Notify(EClockBlock::Day);
  const int32_t income = GetDailyIncome();
  if (income > 0) {
    m_finances->money += income;
    m_finances->BookTransaction(3, income, m_finances->money, std::string());
    m_network.AddStatInt(NETSTAT_DAILYINCOME, income);
  }
  m_worldAI->UpdateDay();
}

void CWorld::RunHour() {
  Notify(EClockBlock::Hour);
  m_mail->UpdateHour(seconds, *m_finances);
  for (const auto& location : m_worldMap->GetLocations().GetAll()) location->UpdateHour(seconds);
}

void CWorld::RunMinute() {
  Notify(EClockBlock::Minute);
  m_troops->UpdateMinute(seconds);
  UpdateBattles();
  m_worldAI->UpdateMinute();
}

void CWorld::RunTraders(bool day) {
  Notify(EClockBlock::Traders);
  for (const auto& trader : m_traders) {
    if (!trader->open) continue;
    const CCharacterDefinition* definition = m_config.FindCharacterDefinition(trader->name);
    if (!definition) continue;
    trader->RestockHour(definition->tradeItems, seconds);
    if (!day) continue;
    trader->RestockDay(definition->tradeItems);
    const int32_t target = definition->values[CHARVAL_TRADER_MONEY];
    if (trader->money < target) trader->money += target / 7;
  }
}

void CWorld::MoveSquads() {
  ++moveCounter;
  while (compression > 0 && moveCounter >= compression) {
    Notify(EClockBlock::Movement);
    const float moved = mode == 1 ? static_cast<float>(compression) * 0.5f : static_cast<float>(compression);
    m_troops->MoveSquads(moved);
    moveCounter -= compression;
  }
}

}  // namespace Logic::BK
