/*
 * Treats a patient with the kit in the healer's hand. Start queues the approach; Update first
 * settles the healer at the patient, then keeps the patient marked as being healed until m_done,
 * and finally rolls for the result. The patient holds a reference to this action, so the paths
 * that end the treatment with the patient present must remove it and clear the healing mark. Kit
 * and patient are looked up again on every update, as either may be lost on the way.
 */
#include "game/logic/tactical/CPlayerActionHeal.h"

#include <algorithm>

#include "game/logic/CNetwork.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

namespace {

constexpr int32_t kHealItemMedikit = 0;
constexpr int32_t kHealReviveAchievement = 73;

}  // namespace

CPlayerActionHeal::CPlayerActionHeal(CCombat& level, CPlayer& player, int32_t target)
    : CPlayerAction(level, player, 5.0f, ACTION_HEAL), m_target(target) {}

// A kit whose requirement leaves the healer no chance counts as no kit, since its rolls would fail
// and repeat without end.
const CItemDescription* CPlayerActionHeal::GetUsableKit() const {
  CWorldCharacter& c = m_player.GetCharacter();
  const CItemDescription* kit = c.inventory.GetEquippedItem();
  if (!kit || kit->GetItem().itemKind != kHealItemMedikit) return nullptr;
  const float requirement = static_cast<float>(kit->GetItem().requirement);
  return c.GetDerivedValue(DERIVED_HEAL_CHANCE, &requirement) > 0.0f ? kit : nullptr;
}

int32_t CPlayerActionHeal::Start(CCharacterEventQueue& queue) {
  if (!GetUsableKit()) {
    PostEvent(queue, CHAREVENT_ACTION_UNABLE);
    return ACTION_FAILED;
  }
  if (!m_level.GetPlayer(m_target)) return ACTION_FAILED;
  QueueCloseWork(m_target);
  return ACTION_RUNNING;
}

int32_t CPlayerActionHeal::Update(float, CCharacterEventQueue& queue, const CListeners& listeners) {
  const CItemDescription* kit = GetUsableKit();
  CPlayer* patient = m_level.GetPlayer(m_target);
  // A failed treatment must not leave itself among the patient's holding actions.
  if (patient && (!kit || (patient->GetCharacter().flags & CHARFLAG_DEAD))) {
    patient->RemoveHoldingAction(this);
    patient->SetBeingHealed(false);
  }
  if (!kit) {
    PostEvent(queue, CHAREVENT_ACTION_UNABLE);
    return ACTION_FAILED;
  }
  if (!patient || (patient->GetCharacter().flags & CHARFLAG_DEAD)) return ACTION_FAILED;
  // The first update only puts the healer in place. Reset leaves m_started alone, so a repeated
  // treatment does not settle again.
  if (!m_started) {
    SettleAtTarget(*patient);
    m_started = 1;
    return ACTION_RUNNING;
  }
  if (!m_done) {
    NotifyListeners(listeners);
    patient->SetBeingHealed(true);
    return ACTION_RUNNING;
  }
  CWorldCharacter& healer = m_player.GetCharacter();
  CWorldCharacter& target = patient->GetCharacter();
  // Copied before UseItemCharge, so the effects below do not depend on the kit still being there
  // after its charge is taken.
  const SItemData item = kit->GetItem();
  const float requirement = static_cast<float>(item.requirement);
  const bool success = healer.RollCheck(0, &requirement) != 0;
  healer.inventory.UseItemCharge();
  if (!success) {
    // m_done is still set, so Reset posts no stopped event. The healing mark cleared below returns
    // with the next unfinished update.
    Reset(queue);
    PostEventAtPosition(queue, CHAREVENT_HEAL_FAILED);
    PostEvent(queue, CHAREVENT_ACTION_ROLL_FAILED);
    healer.statistics.Add(21, 1);
    patient->SetBeingHealed(false);
    return ACTION_RUNNING;
  }
  // Better kits do more: subType 2 stops bleeding, and 3 also cures injuries, for up to 60 reward
  // before any points.
  if (target.bleeding > 0 && item.subType > 1) {
    target.bleeding = 0;
    target.bleedingTimer = 0.0f;
    target.flags &= ~uint32_t(CHARFLAG_BLEEDING);
    m_reward += 20;
  }
  if ((target.flags & CHARFLAG_INJURED) && item.subType > 2) {
    target.CureInjuries();
    m_reward += 40;
  }
  // Heals no more than is missing: efficiency 30 at 85 of 100 gives 15. At full condition the
  // result is 0 and the block below is skipped, yet the treatment still counts as a success.
  const int32_t points =
      std::min(item.efficiency, target.GetConditionMaximum(0) - target.GetRoundedPoints(0));
  if (points > 0) {
    target.statistics.Add(19, 1);
    // The dying flag is read before Heal is called, because healing may change the patient's
    // state.
    if (target.flags & CHARFLAG_DYING) {
      target.statistics.Add(18, 1);
      healer.statistics.Add(40, 1);
      if (m_player.GetSide() == 0 && patient->GetSide() == 1 && m_level.GetNetwork())
        m_level.GetNetwork()->UnlockAchievement(kHealReviveAchievement);
    }
    patient->Heal(static_cast<float>(points));
    m_reward += points;
  }
  PostEventAtPosition(queue, CHAREVENT_HEAL_DONE);
  PostEvent(queue, CHAREVENT_ACTION_SUCCESS);
  healer.statistics.Add(20, 1);
  healer.statistics.Add(22, std::max(points, 0));
  patient->RemoveHoldingAction(this);
  patient->SetBeingHealed(false);
  return ACTION_FINISHED;
}

void CPlayerActionHeal::Reset(CCharacterEventQueue& queue) {
  if (!m_done) PostEventAtPosition(queue, CHAREVENT_HEAL_STOPPED);
  CPlayerAction::Reset(queue);
}

// Releases the patient whether or not the work was finished; a patient no longer in the level is
// skipped.
void CPlayerActionHeal::Cancel(CCharacterEventQueue& queue) {
  if (CPlayer* patient = m_level.GetPlayer(m_target)) {
    patient->RemoveHoldingAction(this);
    patient->SetBeingHealed(false);
  }
  // The soldier's tree cancels a finished order too: only work broken off is reported.
  if (!m_done) PostEventAtPosition(queue, CHAREVENT_HEAL_STOPPED);
  CPlayerAction::Cancel(queue);
}

void CPlayerActionHeal::Notify(CPlayerListener& listener) {
  listener.OnHeal(m_duration, m_target == m_player.GetId());
}

}  // namespace Logic::BK
