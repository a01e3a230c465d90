/*
 * Reloads the weapon in hand in two stages. Start decides whether there are rounds to load and,
 * for sides other than 0, tops them up; Update waits for m_done and only then has the inventory do
 * the reload.
 */
#include "game/logic/tactical/CPlayerActionReload.h"

#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CCharacterEventQueue.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionReload::CPlayerActionReload(CCombat& level, CPlayer& player)
    : CPlayerAction(level, player, 3.5f, ACTION_RELOAD) {}

int32_t CPlayerActionReload::Start(CCharacterEventQueue& queue) {
  CWorldCharacterInventory& inventory = m_player.GetCharacter().inventory;
  const CItemDescription* weapon = inventory.GetWeapon();
  const int32_t clipSize = weapon ? weapon->GetWeapon().clipSize : 0;
  // No weapon and a weapon without a clip both end up here with size 0.
  if (clipSize < 1) return ACTION_FAILED;
  // The slot is brought up to date first, because both the count and the ammunition id below are
  // read after it.
  inventory.UpdateAmmunitionSlot();
  const int32_t available = inventory.CountAmmunition();
  if (available >= clipSize) return ACTION_RUNNING;
  if (m_player.GetSide() != 0) {
    // Computer soldiers never run dry: the missing rounds are made up.
    const int16_t ammunition = inventory.GetSlotStack(SLOT_AMMUNITION, 0).id;
    // Only the shortfall is added: with a clip of 30 and 12 rounds left, 18. A negative id means
    // there is no ammunition type to add.
    if (ammunition >= 0) inventory.AddStack(ammunition, static_cast<int16_t>(clipSize - available), 0, 0);
    return ACTION_RUNNING;
  }
  // On side 0 only a complete lack of rounds stops the order; 12 rounds for a clip of 30 still go
  // ahead.
  if (available == 0) {
    const CMatVector3& at = m_player.GetPosition();
    const float position[3] = {at.x, at.y, at.z};
    CCharacterEvent e;
    InitCharacterEvent(e, 6, position, 0.2f);
    queue.Post(e);
    return ACTION_FAILED;
  }
  return ACTION_RUNNING;
}

int32_t CPlayerActionReload::Update(float, CCharacterEventQueue&, const CListeners& listeners) {
  NotifyListeners(listeners);
  if (!m_done) return ACTION_RUNNING;
  // ReloadWeapon is not called unless the armament value is 0, so a change during the wait makes
  // the order fail with the rounds untouched.
  if (m_player.GetArmamentValue() == 0 && m_player.GetCharacter().inventory.ReloadWeapon())
    return ACTION_FINISHED;
  return ACTION_FAILED;
}

void CPlayerActionReload::Notify(CPlayerListener& listener) { listener.OnReload(); }

}  // namespace Logic::BK
