// Works a door: 0 open, 1 close, 2 unlock, 3 pick, 4 force.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

// Seconds of a door operation 0..4; 1.01 for an operation outside them.
float GetHandleDoorDuration(int32_t operation);

class CPlayerActionHandleDoor : public CPlayerAction {
 public:
  CPlayerActionHandleDoor(CCombat& level, CPlayer& player, int32_t operation, int32_t door, int32_t moveMode);

  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Notify(CPlayerListener& listener) override;
  int32_t GetTargetObjectId() override { return m_door; }
  int32_t GetOperation() const { return m_operation; }
  int32_t GetDoor() const { return m_door; }
  int32_t GetMoveMode() const { return m_moveMode; }

 private:
  int32_t m_operation;
  int32_t m_door;
  int32_t m_moveMode;
};

}  // namespace Logic::BK
