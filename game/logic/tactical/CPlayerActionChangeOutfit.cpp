#include "game/logic/tactical/CPlayerActionChangeOutfit.h"

#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionChangeOutfit::CPlayerActionChangeOutfit(CCombat& level, CPlayer& player)
    : CPlayerAction(level, player, 0.1f, ACTION_CHANGE_OUTFIT) {}

int32_t CPlayerActionChangeOutfit::Update(float, CCharacterEventQueue&, const CListeners& listeners) { return UpdateTimed(listeners); }

void CPlayerActionChangeOutfit::Notify(CPlayerListener& listener) {
  // The eight equipment places in slot order, by the visual id of what each holds.
  int32_t visuals[CPlayerListener::kOutfitPlaces];
  const CWorldCharacterInventory& inventory = m_player.GetCharacter().inventory;
  for (int32_t place = 0; place < CPlayerListener::kOutfitPlaces; ++place) {
    const CItemDescription* d = inventory.GetItemInSlot(place, 0);
    visuals[place] = d ? d->GetResourceId() : -1;
  }
  listener.OnChangeOutfit(visuals);
}

}  // namespace Logic::BK
