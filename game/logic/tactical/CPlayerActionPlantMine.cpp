/*
 * Lets a soldier plant the mine in hand at a given point. Start refuses without a usable mine and
 * otherwise queues the walk, the change of armament and the crouch, with steps to undo the last
 * two afterwards. Update checks the mine again on each call, waits for m_done and rolls: a failure
 * resets the work for another try, a success creates the mine and uses a charge. Events and
 * statistics record either outcome.
 */
#include "game/logic/tactical/CPlayerActionPlantMine.h"

#include "game/logic/ai/CPlayerPerception.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItemMine.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerActionChangeArmament.h"
#include "game/logic/tactical/CPlayerActionGoto.h"
#include "game/logic/tactical/CPlayerActionTakeStance.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

namespace {
constexpr int32_t kPlantMineItemMine = 2;
}  // namespace

CPlayerActionPlantMine::CPlayerActionPlantMine(CCombat& level, CPlayer& player, const CMatVector3& point)
    : CPlayerAction(level, player, 6.17f, ACTION_PLANT_MINE), m_point(point) {}

// Serves as the check in both Start and Update, so a soldier whose mine is gone or can no longer
// be planted stops with the unable event.
const CItemDescription* CPlayerActionPlantMine::GetUsableMine() const {
  return UsableEquippedItem(m_player.GetCharacter(), kPlantMineItemMine, DERIVED_MINE_CHANCE);
}

int32_t CPlayerActionPlantMine::Start(CCharacterEventQueue& queue) {
  if (!GetUsableMine()) {
    PostEvent(queue, CHAREVENT_ACTION_UNABLE);
    return ACTION_FAILED;
  }
  PushPreStep(new CPlayerActionGoto(m_level, m_player, m_point, 0, 5.0f));
  PushPreStep(new CPlayerActionChangeArmament(m_level, m_player, 1));
  PushPreStep(new CPlayerActionTakeStance(m_level, m_player, STANCE_CROUCHING));
  // This reads the stance before the crouch queued above takes effect, so the soldier returns to
  // the earlier one.
  PushPostStep(new CPlayerActionTakeStance(m_level, m_player, m_player.GetStance()));
  PushPostStep(new CPlayerActionChangeArmament(m_level, m_player, 0));
  return ACTION_RUNNING;
}

int32_t CPlayerActionPlantMine::Update(float, CCharacterEventQueue& queue, const CListeners& listeners) {
  const CItemDescription* item = GetUsableMine();
  if (!item) {
    PostEvent(queue, CHAREVENT_ACTION_UNABLE);
    return ACTION_FAILED;
  }
  NotifyListeners(listeners);
  if (!m_done) return ACTION_RUNNING;
  CWorldCharacter& c = m_player.GetCharacter();
  const float requirement = static_cast<float>(item->GetItem().requirement);
  // The mine is kept after a failed roll, as the charge is used only further down. Reset runs with
  // m_done set, so the failure is not also reported as a stop.
  if (c.RollCheck(1, &requirement) == 0) {
    Reset(queue);
    PostEventAtPosition(queue, CHAREVENT_PLANT_MINE_FAILED);
    PostEvent(queue, CHAREVENT_ACTION_ROLL_FAILED);
    c.statistics.Add(29, 1);
    return ACTION_RUNNING;
  }
  // The mine is created at the ordered point, not at the soldier's own position, and carries the
  // planter's side and id. The item id is read here, before the charge is used.
  CCombatItemMine* mine =
      CCombatItemMine::Create(m_level, m_player.GetSide(), m_player.GetId(), item->GetId(), m_point);
  // Both the mine and the soldier's perception may be null; the notice is given only when both
  // exist.
  if (mine)
    if (CPlayerPerception* perception = m_player.GetPerception()) perception->NoticeItem(*mine);
  c.inventory.UseItemCharge();
  PostEventAtPosition(queue, CHAREVENT_PLANT_MINE_DONE);
  PostEvent(queue, CHAREVENT_ACTION_SUCCESS);
  c.statistics.Add(28, 1);
  return ACTION_FINISHED;
}

void CPlayerActionPlantMine::Reset(CCharacterEventQueue& queue) {
  // Only unfinished work counts as stopped, so the test has to come before the base class Reset.
  if (!m_done) PostEventAtPosition(queue, CHAREVENT_PLANT_MINE_STOPPED);
  CPlayerAction::Reset(queue);
}

void CPlayerActionPlantMine::Cancel(CCharacterEventQueue& queue) {
  // A finished order is cancelled by the soldier's tree too: only work broken off is reported.
  if (!m_done) PostEventAtPosition(queue, CHAREVENT_PLANT_MINE_STOPPED);
  CPlayerAction::Cancel(queue);
}

// Planting is passed to listeners through OnDisarm, with this action's own duration.
void CPlayerActionPlantMine::Notify(CPlayerListener& listener) { listener.OnDisarm(m_duration); }

}  // namespace Logic::BK
