// The sound an item makes when the player moves it between places, and whether it is money.
#pragma once

class CUIWindow;

namespace Logic::BK {
class CItemDescription;
}

namespace Client::Interface {

// Plays one interface sound through the window by the item's kind and sub-kind; picks among several
// with the C runtime's rand.
void PlayItemMoveSound(const Logic::BK::CItemDescription& item, CUIWindow& window);
// A collectible that turns into money.
bool IsMoneyItem(const Logic::BK::CItemDescription& item);

}  // namespace Client::Interface
