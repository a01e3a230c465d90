// What the item overlays share over the rules' inventories: where a panel position lies in a soldier's
// inventory, whether a stack fits whole, paying money items in, and when two inventories differ at a place.
#pragma once

#include <cstdint>
#include <string>

#include "game/client/interface/inventory/EInventoryPlace.h"
#include "game/logic/strategic/CItemStack.h"

namespace Logic::BK {
class CConfigDatabase;
class CItemDescription;
class CWorldCharacterInventory;
class CWorldFinances;
}  // namespace Logic::BK

namespace Client::Interface {

// A drop on the ground names the ground by this tag.
constexpr uint32_t kTagGround = kTagSector;

constexpr int32_t kSecondSideBit = 0x40000000;  // a slot on the other side of a screen
constexpr int32_t kGroundBit = int32_t(0x80000000u);

// A panel position: 0..9 the equipment slots, 10..27 the backpack places 0..17.
struct SPanelPlace {
  int32_t slot = -1;
  int32_t place = 0;
  bool IsValid() const { return slot >= 0; }
  bool IsBackpack() const;
};
SPanelPlace PanelPlace(int32_t position);
constexpr int32_t kPanelPositions = 28;

// Null for an empty stack or an unknown id.
const Logic::BK::CItemDescription* Describe(const Logic::BK::CConfigDatabase* database,
                                            const Logic::BK::CItemStack& stack);
bool IsMoneyStack(const Logic::BK::CConfigDatabase* database, const Logic::BK::CItemStack& stack);
// Whether all of the stack would find room in the inventory's backpack, tried on a copy.
bool FitsWhole(const Logic::BK::CWorldCharacterInventory& inventory,
               const Logic::BK::CConfigDatabase* database, const Logic::BK::CItemStack& stack);
// A money item's pieces as income of the looted kind; false (nothing booked) without a purse.
bool PayIn(Logic::BK::CWorldFinances* finances, const Logic::BK::CItemStack& stack);
// A place differs when exactly one side is empty, or both hold items whose id, count, condition or charges
// differ.
bool PlaceDiffers(const Logic::BK::CItemStack& a, const Logic::BK::CItemStack& b);

}  // namespace Client::Interface

class CUIWindowButtonElement;

namespace Client::Interface {

class CDesktop;

// One item button of an overlay: the template's button and the index its parameter gave (a backpack place,
// a container or ground slot on the page).
struct SSlotButton {
  CUIWindowButtonElement* button = nullptr;
  int32_t index = 0;
};

// Writes the stack into the button as the item's name and count; a price, when not negative, follows.
void ShowStackOn(SSlotButton& slot, const CDesktop* desktop, const Logic::BK::CConfigDatabase* database,
                 const Logic::BK::CItemStack& stack, int32_t price);
// "%d (%d)" of the carried and the most kilograms, the carried ones rounded up, and " kg".
std::u16string LoadText(int32_t carriedGrams, int32_t maximumGrams);

}  // namespace Client::Interface
