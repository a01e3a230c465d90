/*
 * Lets a soldier plant the charge in hand at an explosives spot. Start checks the charge and the
 * spot and queues the steps before and after the work; Update repeats the checks on each call,
 * waits for m_done and rolls. A failed roll resets the work and keeps the order running, while a
 * success marks a spot as planted and uses a charge. In remote mode the soldier also remembers the
 * spot and receives a detonator charge. Progress and outcome are reported through the event queue
 * and the listeners.
 */
#include "game/logic/tactical/CPlayerActionPlantExplosives.h"

#include <vector>

#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemExplosivesSpot.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerActionChangeArmament.h"
#include "game/logic/tactical/CPlayerActionGoto.h"
#include "game/logic/tactical/CPlayerActionRotateTo.h"
#include "game/logic/tactical/CPlayerActionTakeStance.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

namespace {
constexpr int32_t kPlantChargeItemExplosive = 4;
constexpr int32_t kPlantChargeDetonatorSubType = 4;
}  // namespace

CPlayerActionPlantExplosives::CPlayerActionPlantExplosives(CCombat& level, CPlayer& player, int32_t spot,
                                                           int32_t mode)
    : CPlayerAction(level, player, 5.33f, ACTION_PLANT_EXPLOSIVES), m_spot(spot), m_mode(mode) {}

// Null means that the soldier cannot plant what is in hand. Start and Update both ask, so losing
// the charge during the work ends the order.
const CItemDescription* CPlayerActionPlantExplosives::GetUsableCharge() const {
  return UsableEquippedItem(m_player.GetCharacter(), kPlantChargeItemExplosive, DERIVED_CHARGE_CHANCE);
}

int32_t CPlayerActionPlantExplosives::Start(CCharacterEventQueue& queue) {
  if (!GetUsableCharge()) {
    PostEvent(queue, CHAREVENT_ACTION_UNABLE);
    return ACTION_FAILED;
  }
  CCombatItem* spot = m_level.GetCombatItem(m_spot);
  if (!spot || spot->GetKind() != ITEMKIND_EXPLOSIVES_SPOT) return ACTION_FAILED;
  CCombatItemAccessPoint point;
  if (!FindNearestAccessPoint(*spot, point)) return ACTION_FAILED;
  // The access point supplies both the place to stand and the facing, so the walk and the turn
  // must use the same one.
  PushPreStep(new CPlayerActionGoto(m_level, m_player, point.position, 0, 1.5f));
  PushPreStep(new CPlayerActionRotateTo(m_level, m_player, point.facing));
  PushPreStep(new CPlayerActionChangeArmament(m_level, m_player, 1));
  PushPreStep(new CPlayerActionTakeStance(m_level, m_player, STANCE_UPRIGHT));
  // The stance is read now, while the order is being set up, so the step restores the one held
  // before the soldier stood up for the work.
  PushPostStep(new CPlayerActionTakeStance(m_level, m_player, m_player.GetStance()));
  PushPostStep(new CPlayerActionChangeArmament(m_level, m_player, 0));
  return ACTION_RUNNING;
}

// Raises the charges of the first matching backpack stack, say from 2 to 3, and adds a new
// detonator only if the backpack holds none. Without a database or a detonator entry it does
// nothing.
void CPlayerActionPlantExplosives::GiveDetonatorCharge() {
  const CConfigDatabase* database = m_level.GetConfigDatabase();
  const CItemDescription* detonator =
      database ? database->FindItemBySubType(kPlantChargeItemExplosive, kPlantChargeDetonatorSubType)
               : nullptr;
  if (!detonator) return;
  CWorldCharacterInventory& inventory = m_player.GetCharacter().inventory;
  for (int32_t place = 0; place < CWorldCharacterInventory::kPlaceCount; ++place) {
    CItemStack& stack = inventory.GetSlotStack(SLOT_BACKPACK, place);
    if (!stack.IsEmpty() && stack.id == detonator->GetId()) {
      ++stack.charges;
      return;
    }
  }
  inventory.AddItemById(detonator->GetId(), false);
}

int32_t CPlayerActionPlantExplosives::Update(float, CCharacterEventQueue& queue,
                                             const CListeners& listeners) {
  CCombatItem* target = m_level.GetCombatItem(m_spot);
  // The state is tested on each call, so a spot that leaves SPOT_IN_PLACE during the work ends the
  // order, here without an event.
  if (!target || target->GetKind() != ITEMKIND_EXPLOSIVES_SPOT || target->GetState() != SPOT_IN_PLACE)
    return ACTION_FAILED;
  const CItemDescription* item = GetUsableCharge();
  if (!item) {
    PostEvent(queue, CHAREVENT_ACTION_UNABLE);
    return ACTION_FAILED;
  }
  NotifyListeners(listeners);
  if (!m_done) return ACTION_RUNNING;
  CWorldCharacter& c = m_player.GetCharacter();
  const float requirement = static_cast<float>(item->GetItem().requirement);
  // A failed roll costs no charge here. Since m_done is set at this point, Reset posts no stopped
  // event and only the failure is reported.
  if (c.RollCheck(1, &requirement) == 0) {
    Reset(queue);
    PostEventAtPosition(queue, CHAREVENT_PLANT_CHARGE_FAILED, m_mode);
    PostEvent(queue, CHAREVENT_ACTION_ROLL_FAILED);
    c.statistics.Add(31, 1);
    return ACTION_RUNNING;
  }
  // The charge goes on the spot of the wall's group nearest to the soldier.
  std::vector<CCombatItem*> spots;
  m_level.GetCombatItemsOfKind(spots, ITEMKIND_EXPLOSIVES_SPOT);
  CCombatItem* spot = target;
  float best = 3.4028235e38f;
  for (CCombatItem* s : spots) {
    // Spots sharing the target's linked id form one group. If the ordered spot is 8 away and its
    // partner 3, the partner gets the charge; at equal distance the first in the list wins.
    if (s->GetLinkedId() != target->GetLinkedId()) continue;
    const float d = CMatVector3::Distance(s->GetPosition(), m_player.GetPosition());
    if (d < best) {
      best = d;
      spot = s;
    }
  }
  c.inventory.UseItemCharge();
  spot->SetMode(m_mode);
  spot->SetState(SPOT_PLANTED, m_player.GetId());
  // The id stored is that of the spot chosen above, which may differ from m_spot.
  if (m_mode == kRemoteMode) {
    m_player.GetPlantedCharges().push_back(spot->GetId());
    GiveDetonatorCharge();
  }
  PostEventAtPosition(queue, CHAREVENT_PLANT_CHARGE_DONE, m_mode);
  PostEvent(queue, CHAREVENT_ACTION_SUCCESS);
  c.statistics.Add(30, 1);
  return ACTION_FINISHED;
}

void CPlayerActionPlantExplosives::Reset(CCharacterEventQueue& queue) {
  // Tested before the base class takes over, so that it sees whether the work was still
  // unfinished. A retry after a failed roll comes here with m_done set and posts nothing.
  if (!m_done) PostEventAtPosition(queue, CHAREVENT_PLANT_CHARGE_STOPPED, m_mode);
  CPlayerAction::Reset(queue);
}

void CPlayerActionPlantExplosives::Cancel(CCharacterEventQueue& queue) {
  // A finished order is cancelled by the soldier's tree too: only work broken off is reported.
  if (!m_done) PostEventAtPosition(queue, CHAREVENT_PLANT_CHARGE_STOPPED, m_mode);
  CPlayerAction::Cancel(queue);
}

void CPlayerActionPlantExplosives::Notify(CPlayerListener& listener) {
  // Listeners get the duration as well as the mode, so they can fit their display to the length of
  // the work.
  listener.OnPlantExplosives(m_duration, m_mode);
}

}  // namespace Logic::BK
