/*
 * Shows ground items around a character in pages of slots and keeps a category filter over them.
 * Build instantiates the template, during which the visitor callbacks create the slots and bind
 * the buttons; Show then opens the list and selects a category. The filter lives in m_view and the
 * page position in m_scroll, and category clicks, scrolling and finished drags change these and
 * then call Repage. Build comes before Show, so that there are slots to page through.
 */
#include "game/client/interface/inventory/CPlayerCharacterContainer.h"

#include "engine/ui/CUITemplates.h"
#include "engine/ui/CUIWindowElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/elements/CDynamicDivisionButton.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CItemDescription.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/tactical/CSystemLevelInstance.h"

namespace Client::Interface {

namespace {

// The position is the category number: the same number picks the command, counted from
// kCommandCategory, and the bit in m_view.kindMask. CD_Category_All has to stay at 7 to match
// kCategoryAll.
const char* const kCategoryNames[] = {
    "CD_Category_Weapon",     "CD_Category_Ammunition", "CD_Category_Clothing",    "CD_Category_Item",
    "CD_Category_Attachment", "CD_Category_Consumable", "CD_Category_Collectible", "CD_Category_All"};

// Ignores case. Lengths are compared first because std::equal reads a.size() characters from other
// and would run past a shorter one.
bool SameName(const std::string& a, const char* b) {
  const std::string other(b);
  return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

}  // namespace

CPlayerCharacterContainer::CPlayerCharacterContainer(CDesktop* desktop,
                                                     const Logic::BK::CConfigDatabase* database,
                                                     const CUIRect& rect, CItemInfo* info,
                                                     CPlayerInventoryDragDropContainerCallback* callback)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, 0),
      CUITemplatesVisitor(desktop),
      CGroundItemList(desktop, database, uint32_t(CPlayerInventorySlot::kSecondSide)),
      m_info(info),
      m_callback(callback),
      m_categories(kCategoryNames, 8) {}

bool CPlayerCharacterContainer::Build() {
  CDesktop* desktop = CGroundItemList::m_desktop;
  if (!desktop || !desktop->GetTemplates()) return false;
  const bool made = desktop->GetTemplates()->Instantiate(kTemplate, *this, this, kLayerOffset);
  // The slots are created by callbacks while Instantiate runs, so the containers can be attached
  // only after it.
  AttachContainers(this, m_callback);
  return made;
}

CUIWindowElement* CPlayerCharacterContainer::CreateImageButton(const std::string& name, const CUIRect& rect,
                                                               CUIStyle* style, int32_t command) {
  if (SameName(name, "CD_INV_Bag")) return CreateSlot(rect, style, this, m_info);
  if (SameName(name, "SCROLL_Select")) return CreateSelector(rect, style, command);
  return CUITemplatesVisitor::CreateImageButton(name, rect, style, command);
}

void CPlayerCharacterContainer::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  m_categories.BindByName(name, element);
  m_scroll.GetTable().BindByName(name, element);
}

void CPlayerCharacterContainer::OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) {
  m_categories.BindButtonByName(name, button);
  m_scroll.GetTable().BindButtonByName(name, button);
}

void CPlayerCharacterContainer::Show(const Logic::BK::CWorldCharacter& character, Logic::BK::CSystem& root) {
  Logic::BK::CSystemLevelInstance* instance = root.GetLevelInstance();
  Show(character, root.GetWorld(), instance ? &instance->GetCombat() : nullptr);
}

void CPlayerCharacterContainer::Show(const Logic::BK::CWorldCharacter& character, Logic::BK::CWorld* world,
                                     Logic::BK::CCombat* level) {
  // Open comes first, as SelectCategory refreshes the view it sets up; the filter chosen last time
  // is dropped.
  Open(character, world, level);
  SelectCategory(kCategoryAll);
}

void CPlayerCharacterContainer::SelectCategory(int32_t category) {
  if (category < 0 || category > kCategoryAll) return;
  m_category = category;
  for (int32_t k = 0; k <= kCategoryAll; ++k) m_categories.SetSelected(uint32_t(k), k == category);
  // Category 3 gives 1 << 3 = 8, one bit per kind, while 7 stands for all kinds.
  m_view.kindMask = category == kCategoryAll ? kAllKinds : 1 << category;
  m_view.Refresh();
  m_scroll.Reset(m_scroll.GetCount());
  Repage();
}

void CPlayerCharacterContainer::PutAt(int32_t position, const Logic::BK::CItemStack& stack) {
  // A negative position becomes the slot count, one past the last index, instead of wrapping to a
  // huge size_t.
  CPlayerInventorySlot* slot = GetSlot(size_t(position < 0 ? GetSlotCount() : size_t(position)));
  if (!slot || stack.IsEmpty()) return;
  // Slot indices count within the page, so with a base of 24 slot 3 is place 27.
  m_view.PutStack(slot->GetIndex() + m_access.m_baseIndex, stack);
  Repage();
}

bool CPlayerCharacterContainer::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  if (command >= kCommandCategory && command <= kCommandCategory + kCategoryAll) {
    SelectCategory(command - kCommandCategory);
    return true;
  }
  if (command == CScrollList::kCommandSelect) {
    // The selector's own choice wins; the parameter serves when there is no selector.
    TurnTo(m_selector ? m_selector->GetSelected() : parameter);
    Repage();
    return true;
  }
  if (m_scroll.OnCommand(command, parameter)) {
    Repage();
    return true;
  }
  return CUIWindow::OnCommand(secondary, command, parameter);
}

void CPlayerCharacterContainer::OnItemMoved(uint32_t fromTag, uint32_t toTag,
                                            const Logic::BK::CItemStack& stack) {
  if (fromTag == kTagSector) {
    m_view.CommitFirstPending();
    Repage();
  }
  if (toTag != kTagSector) return;
  // The stack dropped on the ground is shown where it now lies, in its own category when the filter hid it.
  const Logic::BK::CItemDescription* d = m_access.Describe(stack);
  // With category 2 the mask is 4; an item of kind 3 tests 4 & 8 = 0, so the page moves to
  // category 3 before the search below.
  if (d && (m_view.kindMask & (1 << d->GetKind())) == 0) SelectCategory(d->GetKind());
  const int32_t slot = m_view.FindSlotOfStack(stack);
  // Slot 25 with 12 slots a page lies on page 2, counting from 0; the check keeps a page without
  // slots from dividing by zero.
  if (slot >= 0 && GetSlotsPerPage() > 0) TurnTo(slot / GetSlotsPerPage());
  Repage();
}

}  // namespace Client::Interface
