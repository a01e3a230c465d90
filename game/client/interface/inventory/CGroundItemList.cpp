/*
 * Lays a page of slots over the sector view. Setup runs in order: CreateSlot for each template
 * element, then AttachContainers once the template is complete. After that, Open fills the view
 * and Repage brings the scroll list, selector, base index and containers into line with it. A
 * slot's place in the view is its own index plus m_access.m_baseIndex, so whatever changes the
 * page or the contents needs a Repage to follow.
 */
#include "game/client/interface/inventory/CGroundItemList.h"

#include "game/client/interface/CDesktop.h"
#include "game/client/interface/elements/CDynamicDivisionButton.h"
#include "game/client/interface/inventory/CPlayerInventoryDragDropContainer.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"

namespace Client::Interface {

// m_access keeps the address of m_view and of this object, so m_view must stay declared before
// m_access, and the list must not be moved in memory.
CGroundItemList::CGroundItemList(CDesktop* desktop, const Logic::BK::CConfigDatabase* database,
                                 uint32_t parameterBit)
    : m_desktop(desktop),
      m_view(database),
      m_access(desktop, &m_view, database),
      m_scroll(this),
      m_parameterBit(parameterBit) {
  m_access.m_swapAllowed = true;
  m_access.m_callbacks = this;
}

CGroundItemList::~CGroundItemList() = default;

CPlayerInventorySlot* CGroundItemList::CreateSlot(const CUIRect& rect, CUIStyle* style, CUIWindow* window,
                                                  CItemInfo* info) {
  auto* slot = new CPlayerInventorySlot(style, window, INVENTORY_BAG, rect, -1, true);
  slot->m_command = CPlayerInventorySlot::kCommand;
  slot->m_itemInfo = info;
  slot->SetDesktop(m_desktop);
  // The container stays null until AttachContainers, which is why Repage checks for it.
  m_slots.push_back({slot, nullptr});
  return slot;
}

CDynamicDivisionButton* CGroundItemList::CreateSelector(const CUIRect& rect, CUIStyle* style,
                                                        int32_t command) {
  m_selector = new CDynamicDivisionButton(style, rect, command, false);
  return m_selector;
}

void CGroundItemList::AttachContainers(CUIWindow* notifyWindow,
                                       CPlayerInventoryDragDropContainerCallback* callback) {
  for (size_t n = 0; n < m_slots.size(); ++n) {
    CPlayerInventorySlot* slot = m_slots[n].slot;
    // The index has to be read before m_parameter is overwritten, so this may run only once per
    // slot. With bit 0x100 the third slot gets parameter 0x102; the bit must lie above any slot
    // position.
    slot->SetIndex(slot->m_parameter);
    slot->m_parameter = int32_t(uint32_t(n) | m_parameterBit);
    m_slots[n].container = std::make_unique<CPlayerInventoryDragDropContainer>(
        m_desktop, &m_access, slot, notifyWindow, kNotifyCommand, callback);
  }
}

void CGroundItemList::SetDatabase(const Logic::BK::CConfigDatabase* database) {
  if (m_access.GetDatabase() != database) {
    // Assigned in place, so the pointer held by m_access stays valid. The new view has to be
    // filled through Open again.
    m_view = Logic::BK::CSectorInventory(database);
    m_access.SetDatabase(database);
  }
  // Done even when the database is unchanged, because CreateSlot does not set it on new slots.
  for (SSlot& s : m_slots) s.slot->m_database = database;
}

void CGroundItemList::Open(const Logic::BK::CWorldCharacter& character, Logic::BK::CWorld* world,
                           Logic::BK::CCombat* level) {
  m_view.Init(character, world, level);
}

void CGroundItemList::TurnTo(int32_t page) {
  const int32_t last = m_scroll.GetCount() - 1;
  // Only the position changes here; the slots show the new page after the next Repage.
  m_scroll.OnCommand(CScrollList::kCommandSelect, page < 0 ? 0 : page > last ? last : page);
}

void CGroundItemList::Repage() {
  const int32_t perPage = GetSlotsPerPage();
  // The page after the last used slot stays free, so that a stack can always be put onto a fresh page.
  const int32_t pages = perPage > 0 ? (m_view.GetHighestSlot() + 1) / perPage : 0;
  // Comes before the position is read below, since a smaller count may pull the position back.
  m_scroll.SetCount(pages + 1);
  if (m_selector) {
    m_selector->SetDivisionCount(pages + 1);
    m_selector->SetSelected(m_scroll.GetPosition() <= pages ? m_scroll.GetPosition() : -1);
  }
  // On page 2 with 20 slots per page the base is 40, so the slot with index 3 shows view slot 43.
  // It is set before the containers refresh, as they work through m_access.
  m_access.m_baseIndex = perPage * m_scroll.GetPosition();
  for (SSlot& s : m_slots) {
    s.slot->m_usable = m_view.IsUsable();
    if (s.container) s.container->Refresh();
  }
}

const Logic::BK::CItemStack* CGroundItemList::StackAt(int32_t position) const {
  if (position < 0 || size_t(position) >= m_slots.size()) return nullptr;
  return m_view.GetStack(m_slots[size_t(position)].slot->GetIndex() + m_access.m_baseIndex);
}

void CGroundItemList::TakeAt(int32_t position) {
  if (position < 0 || size_t(position) >= m_slots.size()) return;
  Logic::BK::CItemStack taken;
  // When nothing can be taken, the view and the paging stay as they are.
  if (!m_view.TakeStack(taken, m_slots[size_t(position)].slot->GetIndex() + m_access.m_baseIndex)) return;
  m_view.CommitFirstPending();
  // Taking the highest stack can reduce the number of pages.
  Repage();
}

bool CGroundItemList::CanMove(uint32_t targetTag, uint32_t, const Logic::BK::CItemStack&, int32_t, int32_t) {
  // An unusable view refuses only moves onto the ground; moves to other targets pass.
  return targetTag != kTagSector || m_view.IsUsable();
}

}  // namespace Client::Interface
