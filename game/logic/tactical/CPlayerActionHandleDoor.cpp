#include "game/logic/tactical/CPlayerActionHandleDoor.h"

#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemDoor.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

float GetHandleDoorDuration(int32_t operation) {
  static constexpr float kDurations[5] = {1.01f, 0.9f, 1.4f, 2.83f, 2.77f};
  return operation >= 0 && operation < 5 ? kDurations[operation] : kDurations[0];
}

CPlayerActionHandleDoor::CPlayerActionHandleDoor(CCombat& level, CPlayer& player, int32_t operation, int32_t door, int32_t moveMode)
    : CPlayerAction(level, player, GetHandleDoorDuration(operation), ACTION_HANDLE_DOOR), m_operation(operation), m_door(door), m_moveMode(moveMode) {}

int32_t CPlayerActionHandleDoor::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionHandleDoor::Notify(CPlayerListener& listener) {
  listener.OnHandleDoor(m_duration, m_level.GetDoor(m_door), m_operation, true);
}

}  // namespace Logic::BK
