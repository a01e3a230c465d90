// Works a door: 0 open, 1 close, 2 unlock with the key, 3 force the lock, 4 pick it. The soldier walks to the
// nearer side, faces the door, stands up (weapon away for the lock work) and works; a failed forcing or pick
// starts over with another charge of the tool.
#pragma once

#include <cstdint>

#include "game/logic/tactical/CPlayerAction.h"

namespace Logic::BK {

class CCombatItemDoor;

// Seconds of a door operation 0..4; 1.01 for an operation outside them.
float GetHandleDoorDuration(int32_t operation);
// Elapsed time at which an open (0) or close (1) takes effect, by door style 0..2; 0 for the lock work.
float GetHandleDoorTriggerTime(int32_t operation, int32_t style);

class CPlayerActionHandleDoor : public CPlayerAction {
 public:
  CPlayerActionHandleDoor(CCombat& level, CPlayer& player, int32_t operation, int32_t door, int32_t moveMode);

  int32_t Start(CCharacterEventQueue& queue) override;
  int32_t Update(float dt, CCharacterEventQueue& queue, const CListeners& listeners) override;
  void Reset(CCharacterEventQueue& queue) override;
  void Cancel(CCharacterEventQueue& queue) override;
  void Notify(CPlayerListener& listener) override;
  int32_t GetTargetObjectId() override { return m_door; }
  int32_t GetOperation() const { return m_operation; }
  int32_t GetDoor() const { return m_door; }
  int32_t GetMoveMode() const { return m_moveMode; }
  int32_t GetDoorStyle() const { return m_doorStyle; }
  bool IsFarSide() const { return m_farSide != 0; }
  float GetTriggerTime() const { return m_triggerTime; }

 private:
  bool IsAble(CCombatItemDoor& door) const;
  bool HoldsKey(CCombatItemDoor& door) const;
  // The door already is as the operation wants it.
  bool IsAlreadyDone(CCombatItemDoor& door) const;

  int32_t m_door;
  int32_t m_operation;
  int32_t m_moveMode;
  int32_t m_doorStyle = 3;
  uint8_t m_farSide = 1;
  float m_triggerTime = 3.4028235e38f;
};

}  // namespace Logic::BK
