// The world clock: CWorld::Advance and the periodic blocks it runs.
#include "game/logic/strategic/CWorldClock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "code_shared/base/CMatMath.h"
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

uint32_t CWorld::TakeWholeSeconds(float& fraction, uint32_t seconds) {
  // A negative or undefined frame time never runs the clock backwards.
  if (std::isnan(fraction) || fraction < 0.0f) {
    fraction = 0.0f;
    return 0;
  }
  if (fraction < 1.0f) return 0;
  // Whole seconds are taken at once: subtracting one at a time would stall once the float's step exceeds
  // 1. A count above what the clock can still hold, or above one day, is cut, and the cut-off time is
  // dropped rather than carried: a frame time that large comes from a stalled or suspended process, not
  // from play, and carrying it would fast-forward the campaign over the following frames.
  const uint32_t room = std::min(kMaxClock - seconds, kMaxSecondsPerAdvance);
  const bool tooMany = !(fraction < static_cast<float>(room) + 1.0f);  // also true for infinity
  const uint32_t whole = tooMany ? room : static_cast<uint32_t>(fraction);
  fraction = tooMany ? 0.0f : fraction - std::floor(fraction);
  return whole;
}

void CWorld::Advance(float dt) {
  float step = static_cast<float>(compression) * dt * 60.0f;
  if (mode == 1) step *= 2.0f;
  fraction += step;
  const uint32_t count = TakeWholeSeconds(fraction, seconds);
  for (uint32_t i = 0; i < count; ++i) {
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
    m_finances->Book(income, 3, std::string());
    m_network.AddStatInt(NETSTAT_DAILYINCOME, income);
  }
  m_worldAI->ReinforceGarrisons();
}

void CWorld::RunHour() {
  Notify(EClockBlock::Hour);
  m_mail->UpdateHour(seconds, *m_finances, m_config);
  for (const auto& location : m_worldMap->GetLocations().GetAll()) location->UpdateHour(*this);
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
    if (trader->locked) continue;
    const CCharacterDefinition* definition = m_config.FindCharacterDefinition(trader->name);
    if (!definition) continue;
    trader->RestockHourly(definition->tradeItems, seconds);
    if (!day) continue;
    trader->RestockDaily(definition->tradeItems);
    const int32_t target = definition->values[CHARVAL_TRADER_MONEY];
    if (trader->money < target) trader->money = SaturateToInt<int32_t>(int64_t(trader->money) + target / 7);
  }
}

void CWorld::MoveSquads() {
  ++moveCounter;
  while (compression > 0 && moveCounter >= compression) {
    Notify(EClockBlock::Movement);
    const float moved = mode == 1 ? static_cast<float>(compression) * 0.5f : static_cast<float>(compression);
    m_troops->UpdateSquads(moved);
    RebuildGrid();
    UpdatePerception();
    CheckEncounters();
    moveCounter -= compression;
  }
}

}  // namespace Logic::BK
