// What the two ground lists share: the rules' view of the items lying around the mercenary, its item
// access, a paged grid of slots over it with a scroll list and a page selector, and the paging itself.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/client/interface/elements/CScrollList.h"
#include "game/client/interface/inventory/CPlayerItemAccessCallbacks.h"
#include "game/client/interface/inventory/CPlayerItemAccessSector.h"
#include "game/logic/strategic/CSectorInventory.h"

class CUIStyle;
class CUIWindow;

namespace Logic::BK {
class CCombat;
class CSystem;
class CWorld;
class CWorldCharacter;
}  // namespace Logic::BK

namespace Client::Interface {

class CDesktop;
class CDynamicDivisionButton;
class CItemInfo;
class CPlayerInventoryDragDropContainer;
class CPlayerInventoryDragDropContainerCallback;
class CPlayerInventorySlot;

class CGroundItemList : public CPlayerItemAccessCallbacks {
 public:
  static constexpr int32_t kAllKinds = 0x7F;
  static constexpr int32_t kNotifyCommand = 423;

  CGroundItemList(CDesktop* desktop, const Logic::BK::CConfigDatabase* database, uint32_t parameterBit);
  ~CGroundItemList() override;

  // A slot for a "CD_INV_Bag" element of the template.
  CPlayerInventorySlot* CreateSlot(const CUIRect& rect, CUIStyle* style, CUIWindow* window, CItemInfo* info);
  CDynamicDivisionButton* CreateSelector(const CUIRect& rect, CUIStyle* style, int32_t command);
  // After the template is made: each slot's index is its element's parameter, its parameter its place in
  // the list with the list's bit.
  void AttachContainers(CUIWindow* notifyWindow, CPlayerInventoryDragDropContainerCallback* callback);
  // The items of the campaign shown: an overlay's list is built before any campaign exists.
  void SetDatabase(const Logic::BK::CConfigDatabase* database);

  void Repage();
  // The view's stack under the slot at a position of the list, or null.
  const Logic::BK::CItemStack* StackAt(int32_t position) const;
  void TakeAt(int32_t position);
  int32_t GetSlotsPerPage() const { return int32_t(m_slots.size()); }
  int32_t GetPageCount() const { return m_scroll.GetCount(); }
  int32_t GetPage() const { return m_scroll.GetPosition(); }
  // Turns to a page that exists (a page beyond the last is the last).
  void TurnTo(int32_t page);

  bool CanMove(uint32_t targetTag, uint32_t sourceTag, const Logic::BK::CItemStack& stack, int32_t targetKind,
               int32_t targetIndex) override;

  Logic::BK::CSectorInventory& GetView() { return m_view; }
  CPlayerItemAccessSector& GetAccess() { return m_access; }
  CScrollList& GetScroll() { return m_scroll; }
  CDynamicDivisionButton* GetSelector() const { return m_selector; }
  size_t GetSlotCount() const { return m_slots.size(); }
  CPlayerInventorySlot* GetSlot(size_t n) const { return n < m_slots.size() ? m_slots[n].slot : nullptr; }
  CPlayerInventoryDragDropContainer* GetContainer(size_t n) const {
    return n < m_slots.size() ? m_slots[n].container.get() : nullptr;
  }

 protected:
  void Open(const Logic::BK::CWorldCharacter& character, Logic::BK::CWorld* world, Logic::BK::CCombat* level);

  CDesktop* m_desktop;
  Logic::BK::CSectorInventory m_view;
  CPlayerItemAccessSector m_access;
  CScrollList m_scroll;
  CDynamicDivisionButton* m_selector = nullptr;  // owned by the window tree

 private:
  struct SSlot {
    CPlayerInventorySlot* slot;  // owned by the window tree
    std::unique_ptr<CPlayerInventoryDragDropContainer> container;
  };
  uint32_t m_parameterBit;
  std::vector<SSlot> m_slots;
};

}  // namespace Client::Interface
