/*
 * Removes a mine from the level through a skill roll at the end of a timed job. Start checks the
 * target and the soldier's chance, then queues the approach and crouch before the work and the old
 * stance and weapon after it. Update waits for m_done, rolls and spends a charge, and either hands
 * over the item or resets itself for another try. Reset and Cancel report work broken off before
 * it was done.
 */
#include "game/logic/tactical/CPlayerActionDisarm.h"

#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItem.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerActionChangeArmament.h"
#include "game/logic/tactical/CPlayerActionGoto.h"
#include "game/logic/tactical/CPlayerActionTakeStance.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

namespace {

constexpr int32_t kDisarmItemMine = 2;

}  // namespace

CPlayerActionDisarm::CPlayerActionDisarm(CCombat& level, CPlayer& player, int32_t target)
    : CPlayerAction(level, player, 6.17f, ACTION_DISARM), m_target(target) {}

bool CPlayerActionDisarm::IsAble(CCombatItem& mine) const {
  const float difficulty = static_cast<float>(mine.GetDifficulty());
  // The chance is cut to a whole number first, so 0.9 counts as unable and 1.0 as able.
  return static_cast<int32_t>(m_player.GetCharacter().GetDerivedValue(DERIVED_DISARM_CHANCE, &difficulty)) >
         0;
}

int32_t CPlayerActionDisarm::Start(CCharacterEventQueue& queue) {
  CCombatItem* mine = m_level.GetCombatItem(m_target);
  if (!mine || mine->GetKind() != ITEMKIND_MINE) return ACTION_FAILED;
  if (!IsAble(*mine)) {
    PostEvent(queue, CHAREVENT_ACTION_UNABLE);
    return ACTION_FAILED;
  }
  PushPreStep(new CPlayerActionGoto(m_level, m_player, mine->GetPosition(), 0, 5.0f));
  PushPreStep(new CPlayerActionChangeArmament(m_level, m_player, 1));
  PushPreStep(new CPlayerActionTakeStance(m_level, m_player, STANCE_CROUCHING));
  PushPostStep(new CPlayerActionTakeStance(m_level, m_player, m_player.GetStance()));
  PushPostStep(new CPlayerActionChangeArmament(m_level, m_player, 0));
  return ACTION_RUNNING;
}

int32_t CPlayerActionDisarm::Update(float, CCharacterEventQueue& queue, const CListeners& listeners) {
  CCombatItem* mine = m_level.GetCombatItem(m_target);
  // Checked on every update, since the mine can disappear or the chance can drop while the work
  // goes on.
  if (!mine || !IsAble(*mine)) {
    PostEvent(queue, CHAREVENT_ACTION_UNABLE);
    return ACTION_FAILED;
  }
  NotifyListeners(listeners);
  if (!m_done) return ACTION_RUNNING;
  CWorldCharacter& c = m_player.GetCharacter();
  const float difficulty = static_cast<float>(mine->GetDifficulty());
  const bool success = c.RollCheck(1, &difficulty) != 0;
  // Comes before the result is looked at, so a failed try costs a charge just like a successful
  // one.
  c.inventory.UseItemCharge();
  if (!success) {
    // m_done is still set here, so Reset does not report the work as stopped; the failure events
    // below take that place.
    Reset(queue);
    PostEventAtPosition(queue, CHAREVENT_DISARM_FAILED);
    PostEvent(queue, CHAREVENT_ACTION_ROLL_FAILED);
    c.statistics.Add(27, 1);
    return ACTION_RUNNING;
  }
  // Without a database or a matching item the soldier gets nothing, but the mine is removed all
  // the same.
  if (const CConfigDatabase* database = m_level.GetConfigDatabase())
    if (const CItemDescription* item = database->FindItemBySubType(kDisarmItemMine, 0))
      c.inventory.AddItemById(item->GetId(), false);
  PostEventAtPosition(queue, CHAREVENT_DISARM_DONE);
  // Read before the removal, after which the mine must no longer be touched.
  const int32_t side = mine->GetOwnerSide();
  m_level.RemoveCombatItem(m_target);
  // A mine of the soldier's own side brings no reward.
  if (side != m_player.GetSide()) m_reward = 100;
  PostEvent(queue, CHAREVENT_ACTION_SUCCESS);
  c.statistics.Add(26, 1);
  return ACTION_FINISHED;
}

void CPlayerActionDisarm::Reset(CCharacterEventQueue& queue) {
  if (!m_done) PostEventAtPosition(queue, CHAREVENT_DISARM_STOPPED);
  CPlayerAction::Reset(queue);
}

void CPlayerActionDisarm::Cancel(CCharacterEventQueue& queue) {
  // A finished order is cancelled by the soldier's tree too: only work broken off is reported.
  if (!m_done) PostEventAtPosition(queue, CHAREVENT_DISARM_STOPPED);
  CPlayerAction::Cancel(queue);
}

void CPlayerActionDisarm::Notify(CPlayerListener& listener) { listener.OnDisarm(m_duration); }

}  // namespace Logic::BK
