/*
 * Chooses an interface sound number from an item's kind and sub-kind and plays it through the
 * given window. Where a kind has several sounds, one is drawn at random.
 */
#include "game/client/interface/inventory/ItemMoveSound.h"

#include "engine/ui/CUIWindow.h"
#include "game/game/tactical/CPresentationRandom.h"
#include "game/logic/data/CItemDescription.h"
#include "platform/win32/WinCrt.h"

namespace Client::Interface {

namespace {

// The result lies in first to first + count - 1: Pick(30, 2) gives 30 or 31.
int32_t Pick(int32_t first, int count) { return first + Game::BK::PresentationRand() % count; }

}  // namespace

bool IsMoneyItem(const Logic::BK::CItemDescription& item) {
  return item.GetKind() == Logic::BK::ITEM_KIND_COLLECTIBLE && item.GetCollectible().convertToMoney != 0;
}

void PlayItemMoveSound(const Logic::BK::CItemDescription& item, CUIWindow& window) {
  using namespace Logic::BK;
  int32_t sound = 0;
  // Money is tested before the kind, because it is a collectible and would otherwise get the
  // default sounds 38 to 43.
  if (IsMoneyItem(item)) {
    sound = 25;
  } else {
    switch (item.GetKind()) {
      case ITEM_KIND_WEAPON:
        sound = item.GetWeapon().weaponClass == 3 ? Pick(30, 2) : Pick(32, 4);
        break;
      case ITEM_KIND_AMMUNITION:
        sound = Pick(60, 2);
        break;
      case ITEM_KIND_CLOTHING:
        sound = item.GetClothing().clothingClass == 2 ? Pick(38, 6) : Pick(27, 2);
        break;
      case ITEM_KIND_WEAPON_ATTACHMENT:
        sound = item.GetWeaponAttachment().silencing > 0 ? 59 : 58;
        break;
      default:
        sound = Pick(38, 6);
        break;
    }
  }
  window.PlaySound(sound);
}

}  // namespace Client::Interface
