/*
 * Holds the small rules and text helpers that the item overlays share. Positions on a panel are
 * turned into inventory slots, stacks are described through the database, tried for room, paid in
 * as money or compared, and the results are written as button and weight texts. The functions keep
 * no state of their own. A missing database, purse or button is answered with null, false or no
 * action.
 */
#include "game/client/interface/inventory/ItemOverlayRules.h"

#include "game/client/interface/inventory/ItemMoveSound.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CTransactions.h"
#include "game/logic/strategic/CWorldCharacterInventory.h"
#include "game/logic/strategic/CWorldFinances.h"

namespace Client::Interface {

bool SPanelPlace::IsBackpack() const { return slot == Logic::BK::SLOT_BACKPACK; }

SPanelPlace PanelPlace(int32_t position) {
  using Logic::BK::CWorldCharacterInventory;
  // Positions outside 0 to 27 give the default place, whose slot -1 makes IsValid false.
  if (position < 0 || position >= kPanelPositions) return {};
  if (position < CWorldCharacterInventory::kSlotCount) return {position, 0};
  // Position 12 is backpack place 2, as the first ten positions are the equipment slots.
  return {Logic::BK::SLOT_BACKPACK, position - CWorldCharacterInventory::kSlotCount};
}

const Logic::BK::CItemDescription* Describe(const Logic::BK::CConfigDatabase* database,
                                            const Logic::BK::CItemStack& stack) {
  if (database == nullptr || stack.IsEmpty()) return nullptr;
  return database->FindItemDescription(stack.id);
}

bool IsMoneyStack(const Logic::BK::CConfigDatabase* database, const Logic::BK::CItemStack& stack) {
  const Logic::BK::CItemDescription* d = Describe(database, stack);
  return d != nullptr && IsMoneyItem(*d);
}

bool FitsWhole(const Logic::BK::CWorldCharacterInventory& inventory,
               const Logic::BK::CConfigDatabase* database, const Logic::BK::CItemStack& stack) {
  if (stack.IsEmpty()) return true;
  // The pieces are added to a trial copy, so the real inventory stays as it is; whatever is left
  // in rest found no room.
  Logic::BK::CWorldCharacterInventory trial(database);
  trial.Assign(inventory);
  Logic::BK::CItemStack rest = stack;
  trial.AddStackPieces(rest);
  return rest.IsEmpty();
}

bool PayIn(Logic::BK::CWorldFinances* finances, const Logic::BK::CItemStack& stack) {
  if (finances == nullptr || stack.IsEmpty() || stack.count <= 0) return false;
  return finances->Book(stack.count, Logic::BK::CTransactions::kTypeLooted, std::string());
}

bool PlaceDiffers(const Logic::BK::CItemStack& a, const Logic::BK::CItemStack& b) {
  // Two empty places are equal whatever their other fields hold, so those are compared only when
  // both hold an item.
  if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() != b.IsEmpty();
  return a.id != b.id || a.count != b.count || a.condition != b.condition || a.charges != b.charges;
}

}  // namespace Client::Interface

#include <cstdio>

#include "engine/ui/CUIWindowButtonElement.h"
#include "game/client/interface/CDesktop.h"

namespace Client::Interface {

void ShowStackOn(SSlotButton& slot, const CDesktop* desktop, const Logic::BK::CConfigDatabase* database,
                 const Logic::BK::CItemStack& stack, int32_t price) {
  if (slot.button == nullptr) return;
  std::u16string text;
  if (const Logic::BK::CItemDescription* d = Describe(database, stack)) {
    text = desktop != nullptr ? desktop->GetText(kTextEquipment, d->GetId()) : std::u16string();
    // An item without a text, or without a desktop to ask, shows its id instead, such as "#57".
    if (text.empty()) {
      const std::string id = "#" + std::to_string(d->GetId());
      text.assign(id.begin(), id.end());
    }
    // A stackable item with 5 pieces at a price of 120 gets " 5 $120"; a price of 0 is still
    // written, a negative one is not.
    std::string suffix;
    if (d->IsStackable()) suffix += " " + std::to_string(stack.count);
    if (price >= 0) suffix += " $" + std::to_string(price);
    text.append(suffix.begin(), suffix.end());
  }
  // An empty or unknown stack leaves the text empty, which clears what the button showed before.
  slot.button->m_text = text;
}

std::u16string LoadText(int32_t carriedGrams, int32_t maximumGrams) {
  // 12001 grams become 13 kg, while a maximum of 40500 is cut down to 40. The sum is made in 64
  // bits so that adding 999 cannot overflow.
  const int64_t carried = (int64_t(carriedGrams) + 999) / 1000;
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%lld (%d) kg", static_cast<long long>(carried), maximumGrams / 1000);
  const std::string narrow = buffer;
  return std::u16string(narrow.begin(), narrow.end());
}

}  // namespace Client::Interface
