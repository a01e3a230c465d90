// An AI soldier's call for help: it stands up, shouts and, 1.2 s into the shouting, every soldier around
// learns of it; the allies it reached are handed to the army controller, which sends those best placed.
#pragma once

#include <cstdint>
#include <vector>

#include "code_shared/base/CMatVector3.h"
#include "game/logic/ai/CAIOrder.h"
#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CAIArmyController;

class CPlayerActionCallHelp : public CPlayerAction {
 public:
  static constexpr float kCallDelay = 1.2f;
  static constexpr float kCallRadius = 200.0f;

  CPlayerActionCallHelp(CCombat& level, CPlayer& player, const CMatVector3& callPosition, int32_t alarmValue,
                        CAIArmyController* controller);

  int32_t Start(CCharacterEventQueue& queue) override;
  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
  const CMatVector3& GetCallPosition() const { return m_callPosition; }
  int32_t GetAlarmValue() const { return m_alarmValue; }
  bool HasCalled() const { return m_called != 0; }
  const std::vector<int32_t>& GetReached() const { return m_reached; }
  // The call as the controller gets it: caller, kind, where the caller stood, where help is wanted, who
  // heard.
  CSharedCommand MakeSharedCommand() const;

 private:
  void Call();

  std::vector<int32_t> m_reached;
  CMatVector3 m_callPosition;
  int32_t m_alarmValue;
  CAIArmyController* m_controller;
  uint8_t m_called = 0;
  float m_delay = kCallDelay;
};

}  // namespace Logic::BK
