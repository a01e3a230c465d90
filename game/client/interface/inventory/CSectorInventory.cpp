/*
 * Shows the items on the ground inside another overlay, limited to one fixed set of kinds and
 * split into pages. The overlay binds the scroll elements by name, then calls Show, which opens
 * the view on a character's surroundings and lays out the first page. Later changes go through
 * m_view, and Repage follows them so that the slots match the view again. Page commands and item
 * moves arrive from the overlay and end in the same Repage.
 */
#include "game/client/interface/inventory/CSectorInventory.h"

#include "engine/ui/CUIWindowButtonElement.h"
#include "engine/ui/CUIWindowElement.h"
#include "game/client/interface/elements/CDynamicDivisionButton.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"
#include "game/client/interface/inventory/ItemMoveSound.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/tactical/CSystemLevelInstance.h"

namespace Client::Interface {

CSectorInventory::CSectorInventory(CDesktop* desktop, const Logic::BK::CConfigDatabase* database,
                                   int32_t kindMask, CItemInfo* info)
    : CGroundItemList(desktop, database, CPlayerInventorySlot::kGroundList),
      m_kindMask(kindMask),
      m_info(info) {}

bool CSectorInventory::BindElement(const std::string& name, CUIWindowElement* element) {
  static const char* const kNames[3][2] = {{"SCROLL_Sector_Up", "SCROLL_Up"},
                                           {"SCROLL_Sector_Down", "SCROLL_Down"},
                                           {"SCROLL_Sector_Select", "SCROLL_Select"}};
  for (const auto& pair : kNames) {
    // The lengths are compared first because std::equal reads as many characters from the literal
    // as the name has; a longer name would run past its end.
    if (name.size() == std::string(pair[0]).size() &&
        std::equal(name.begin(), name.end(), pair[0],
                   [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
      // A button is bound twice, as a button and as a plain element, and only the second binding
      // decides the answer.
      if (auto* button = dynamic_cast<CUIWindowButtonElement*>(element))
        m_scroll.GetTable().BindButtonByName(pair[1], button);
      return m_scroll.GetTable().BindByName(pair[1], element);
    }
  }
  return false;
}

void CSectorInventory::Show(const Logic::BK::CWorldCharacter& character, Logic::BK::CSystem& root) {
  Logic::BK::CSystemLevelInstance* instance = root.GetLevelInstance();
  // Without a level instance the combat is null, and the other Show gets only the world.
  Show(character, root.GetWorld(), instance ? &instance->GetCombat() : nullptr);
}

void CSectorInventory::Show(const Logic::BK::CWorldCharacter& character, Logic::BK::CWorld* world,
                            Logic::BK::CCombat* level) {
  Open(character, world, level);
  // The mask must be set before Refresh, so that the view is refreshed with this overlay's kinds.
  m_view.kindMask = m_kindMask;
  m_view.Refresh();
  Repage();
}

void CSectorInventory::PutFirstFree(const Logic::BK::CItemStack& stack) {
  if (stack.IsEmpty()) return;
  const int32_t highest = m_view.GetHighestSlot();
  // With slots 0, 1 and 3 used the stack goes to 2; with 0 to 3 all used it goes to 4, one past
  // the highest.
  for (int32_t slot = 0; slot <= highest + 1; ++slot) {
    const Logic::BK::CItemStack* lying = m_view.GetStack(slot);
    if (lying && !lying->IsEmpty()) continue;
    m_view.PutStack(slot, stack);
    break;
  }
  Repage();
}

int32_t CSectorInventory::FindPosition(int32_t slotIndex) const {
  for (size_t n = 0; n < GetSlotCount(); ++n)
    if (GetSlot(n)->GetIndex() == slotIndex) return int32_t(n);
  return -1;
}

bool CSectorInventory::OnCommand(int32_t command, int32_t value) {
  switch (command) {
    case kCommandNext:
      m_scroll.OnCommand(CScrollList::kCommandNext, 0);
      break;
    case kCommandPrevious:
      m_scroll.OnCommand(CScrollList::kCommandPrevious, 0);
      break;
    case kCommandSelect:
      // A bound selector wins over the value that came with the command.
      TurnTo(m_selector ? m_selector->GetSelected() : value);
      break;
    default:
      return false;
  }
  Repage();
  return true;
}

void CSectorInventory::OnItemMoved(uint32_t fromTag, uint32_t toTag, const Logic::BK::CItemStack&) {
  // Only a move out of the ground commits a pending change; a move onto it just lays the page out
  // again.
  if (fromTag == kTagSector) m_view.CommitFirstPending();
  if (fromTag == kTagSector || toTag == kTagSector) Repage();
}

}  // namespace Client::Interface
