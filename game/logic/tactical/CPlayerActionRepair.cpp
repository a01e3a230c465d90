/*
 * Restores the condition of a soldier's weapon with the tool in the repairer's hands. Start tests
 * whether the work is possible and queues the approach; Update repeats that test on each call,
 * settles the repairer at the target once, waits for m_done and rolls. Each roll uses a charge of
 * the kit, and a failed one resets the work for another try. The holding action on the target must
 * be removed when the order ends, which the success, failure and cancel paths do.
 */
#include "game/logic/tactical/CPlayerActionRepair.h"

#include <algorithm>

#include "game/logic/data/CCharacterDefinition.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

namespace {

constexpr int32_t kRepairItemTool = 6;

const CItemDescription* RepairKit(const CPlayer& repairer) {
  const CItemDescription* kit = repairer.GetCharacter().inventory.GetEquippedItem();
  return kit && kit->GetItem().itemKind == kRepairItemTool ? kit : nullptr;
}

}  // namespace

CPlayerActionRepair::CPlayerActionRepair(CCombat& level, CPlayer& player, int32_t target)
    : CPlayerAction(level, player, 5.0f, ACTION_REPAIR), m_target(target) {}

// The chance is cut to a whole number, so one of 0.9 counts as unable. Start and Update both call
// this, so a weapon swapped, removed or fully repaired in the meantime ends the order.
bool CPlayerActionRepair::IsAble(CCharacterEventQueue& queue) const {
  const CItemDescription* kit = RepairKit(m_player);
  const float requirement = kit ? static_cast<float>(kit->GetItem().requirement) : 0.0f;
  if (!kit || static_cast<int32_t>(
                  m_player.GetCharacter().GetDerivedValue(DERIVED_REPAIR_CHANCE, &requirement)) <= 0) {
    PostEvent(queue, CHAREVENT_ACTION_UNABLE);
    return false;
  }
  const CPlayer* target = m_level.GetPlayer(m_target);
  if (!target) return false;
  const CWorldCharacterInventory& inventory = target->GetCharacter().inventory;
  const CItemDescription* weapon = inventory.GetWeapon();
  if (!weapon) return false;
  const int32_t m = weapon->GetWeapon().quality;
  const int32_t c = inventory.GetSlotStack(SLOT_WEAPON, 0).condition;
  // A weapon without a quality cannot be measured against the kit: refused like an undamaged one.
  if (m <= 0 || c >= m) return false;
  // The kit must cover the damage in percent. Quality 200 and condition 140 give 100 - 70 = 30, so
  // an efficiency of 30 is enough and 29 is refused.
  if (kit->GetItem().efficiency < 100 - (100 * c) / m) {
    PostEvent(queue, CHAREVENT_ACTION_UNABLE);
    return false;
  }
  return true;
}

int32_t CPlayerActionRepair::Start(CCharacterEventQueue& queue) {
  if (!IsAble(queue)) return ACTION_FAILED;
  QueueCloseWork(m_target);
  return ACTION_RUNNING;
}

int32_t CPlayerActionRepair::Update(float, CCharacterEventQueue& queue, const CListeners& listeners) {
  CPlayer* target = m_level.GetPlayer(m_target);
  if (!IsAble(queue) || !target) {
    if (target) target->RemoveHoldingAction(this);
    return ACTION_FAILED;
  }
  // The first call only settles the repairer; listeners hear of the work from the next one on.
  // Reset leaves m_started alone, so a retry does not settle again.
  if (!m_started) {
    SettleAtTarget(*target);
    m_started = 1;
    return ACTION_RUNNING;
  }
  if (!m_done) {
    NotifyListeners(listeners);
    return ACTION_RUNNING;
  }
  const CItemDescription* kit = RepairKit(m_player);
  if (!kit) {
    target->RemoveHoldingAction(this);
    return ACTION_FAILED;
  }
  CWorldCharacter& repairer = m_player.GetCharacter();
  const float requirement = static_cast<float>(kit->GetItem().requirement);
  const bool success = repairer.RollCheck(4, &requirement) != 0;
  // The charge is used before the result is looked at, so failed tries wear out the kit too. The
  // requirement was copied earlier and does not depend on the kit still being there.
  repairer.inventory.UseItemCharge();
  if (!success) {
    Reset(queue);
    PostEventAtPosition(queue, CHAREVENT_REPAIR_FAILED);
    PostEvent(queue, CHAREVENT_ACTION_ROLL_FAILED);
    repairer.statistics.Add(24, 1);
    return ACTION_RUNNING;
  }
  CWorldCharacterInventory& inventory = target->GetCharacter().inventory;
  CItemStack& stack = inventory.GetSlotStack(SLOT_WEAPON, 0);
  const int32_t m = inventory.GetWeapon()->GetWeapon().quality;  // IsAble made sure of weapon and m > 0
  const float percent = static_cast<float>(m) * 0.01f;
  const int32_t mechanics = repairer.GetEffectiveValue(CHARVAL_MECHANICS);
  // Mechanics is the percentage of the quality restored, capped at what is missing. With quality
  // 200, mechanics 45 and condition 140, 90 is cut to 60 and the condition becomes 200.
  const int32_t amount = std::max(
      0, std::min(static_cast<int32_t>(percent * static_cast<float>(mechanics)), m - stack.condition));
  stack.condition = static_cast<int16_t>(std::max(0, stack.condition + amount));
  // The reward is counted in percent of quality, so weapons of different quality compare: 60 of
  // 200 adds 30.
  m_reward += static_cast<int32_t>(static_cast<float>(amount) / percent);
  PostEventAtPosition(queue, CHAREVENT_REPAIR_DONE);
  PostEvent(queue, CHAREVENT_ACTION_SUCCESS);
  repairer.statistics.Add(23, 1);
  repairer.statistics.Add(25, amount);
  target->RemoveHoldingAction(this);
  return ACTION_FINISHED;
}

// Unlike Cancel, this does not call RemoveHoldingAction, since after a failed roll the work goes
// on at the same target.
void CPlayerActionRepair::Reset(CCharacterEventQueue& queue) {
  if (!m_done) PostEventAtPosition(queue, CHAREVENT_REPAIR_STOPPED);
  CPlayerAction::Reset(queue);
}

void CPlayerActionRepair::Cancel(CCharacterEventQueue& queue) {
  // The target is looked up again and may be gone, in which case there is no holding action to
  // remove.
  if (CPlayer* target = m_level.GetPlayer(m_target)) target->RemoveHoldingAction(this);
  // The soldier's tree cancels a finished order too: only work broken off is reported.
  if (!m_done) PostEventAtPosition(queue, CHAREVENT_REPAIR_STOPPED);
  CPlayerAction::Cancel(queue);
}

void CPlayerActionRepair::Notify(CPlayerListener& listener) {
  // The second argument tells listeners whether the soldier is working on its own weapon.
  listener.OnRepair(m_duration, m_target == m_player.GetId());
}

}  // namespace Logic::BK
