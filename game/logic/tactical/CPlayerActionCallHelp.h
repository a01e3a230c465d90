// Calls the soldier's allies for help; the alarm comes with the AI rules.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CPlayerActionCallHelp : public CPlayerAction {
 public:
  CPlayerActionCallHelp(CCombat& level, CPlayer& player, const CMatVector3& callPosition, int32_t alarmValue);

  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
  const CMatVector3& GetCallPosition() const { return m_callPosition; }
  int32_t GetAlarmValue() const { return m_alarmValue; }

 private:
  CMatVector3 m_callPosition;
  int32_t m_alarmValue;
};

}  // namespace Logic::BK
