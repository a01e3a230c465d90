// The ground list embedded in the militia and trade overlays: the items lying around the mercenary, of
// the overlay's fixed kinds, in pages of the overlay's ground slots.
#pragma once

#include <string>

#include "game/client/interface/inventory/CGroundItemList.h"

class CUIWindowElement;

namespace Client::Interface {

class CSectorInventory : public CGroundItemList {
 public:
  static constexpr int32_t kCommandNext = 708, kCommandPrevious = 709, kCommandSelect = 710;
  static constexpr int32_t kMilitiaKinds = 0x5;  // weapons and clothing

  CSectorInventory(CDesktop* desktop, const Logic::BK::CConfigDatabase* database, int32_t kindMask,
                   CItemInfo* info);

  CPlayerInventorySlot* CreateSlot(const CUIRect& rect, CUIStyle* style, CUIWindow* window) {
    return CGroundItemList::CreateSlot(rect, style, window, m_info);
  }
  // "SCROLL_Sector_Up", "SCROLL_Sector_Down" and "SCROLL_Sector_Select" become the scroll list's buttons.
  bool BindElement(const std::string& name, CUIWindowElement* element);

  void Show(const Logic::BK::CWorldCharacter& character, Logic::BK::CSystem& root);
  void Show(const Logic::BK::CWorldCharacter& character, Logic::BK::CWorld* world, Logic::BK::CCombat* level);
  // At the lowest slot from 0 up to one past the highest used that holds nothing.
  void PutFirstFree(const Logic::BK::CItemStack& stack);
  // The position in the list of the slot with that index, or -1.
  int32_t FindPosition(int32_t slotIndex) const;
  // The page commands (the selector's value for a selection); true when handled.
  bool OnCommand(int32_t command, int32_t value);

  void OnItemMoved(uint32_t fromTag, uint32_t toTag, const Logic::BK::CItemStack& stack) override;

  int32_t GetKindMask() const { return m_kindMask; }

 private:
  int32_t m_kindMask;
  CItemInfo* m_info;
};

}  // namespace Client::Interface
