#include "game/logic/tactical/CPlayerActionChangeOutfit.h"

#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CWorldCharacter.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerListener.h"

namespace Logic::BK {

CPlayerActionChangeOutfit::CPlayerActionChangeOutfit(CCombat& level, CPlayer& player)
    : CPlayerAction(level, player, 0.1f, ACTION_CHANGE_OUTFIT) {}

int32_t CPlayerActionChangeOutfit::Update(float, CCharacterEventQueue&, const CListeners& listeners) {
  return UpdateTimed(listeners);
}

void CPlayerActionChangeOutfit::Notify(CPlayerListener& listener) {
  // The presentation's clothing places (cap, head, glasses, torso, vest, legs, feet, attachment) by the
  // item id worn in the matching equipment slot; the head and body attachments are not worn items.
  static constexpr int32_t kSlotOfPlace[CPlayerListener::kOutfitPlaces] = {
      SLOT_CAP, -1, SLOT_GLASSES, SLOT_TORSO, SLOT_VEST, SLOT_LEGS, SLOT_FEET, -1};
  int32_t items[CPlayerListener::kOutfitPlaces];
  const CWorldCharacterInventory& inventory = m_player.GetCharacter().inventory;
  for (int32_t place = 0; place < CPlayerListener::kOutfitPlaces; ++place) {
    const CItemDescription* d =
        kSlotOfPlace[place] < 0 ? nullptr : inventory.GetItemInSlot(kSlotOfPlace[place], 0);
    items[place] = d ? d->GetId() : -1;
  }
  listener.OnChangeOutfit(items);
}

}  // namespace Logic::BK
