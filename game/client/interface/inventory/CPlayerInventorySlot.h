// An inventory slot of the item screens, as far as the item windows of the interface use it: it shows a
// stack. Dragging and the slot kinds' rules come with the tactical screens.
#pragma once

#include "engine/ui/CUIWindowImageButton.h"
#include "game/logic/strategic/CItemStack.h"

namespace Logic::BK {
class CItemDescription;
}

namespace Client::Interface {

class CPlayerInventorySlot : public CUIWindowImageButton {
 public:
  CPlayerInventorySlot(CUIStyle* style, CUIWindow* owner, int32_t slotKind, const CUIRect& rect, int32_t index,
                       bool itemAccess)
      : CUIWindowImageButton(rect, style, 0), m_owner(owner), m_slotKind(slotKind), m_index(index), m_itemAccess(itemAccess) {}

  // description null: the slot shows nothing.
  void SetItem(const Logic::BK::CItemStack& stack, const Logic::BK::CItemDescription* description) {
    m_stack = stack;
    m_description = description;
  }

  const Logic::BK::CItemStack& GetStack() const { return m_stack; }
  const Logic::BK::CItemDescription* GetDescription() const { return m_description; }
  int32_t GetSlotKind() const { return m_slotKind; }

 private:
  CUIWindow* m_owner;
  int32_t m_slotKind;
  int32_t m_index;
  bool m_itemAccess;
  Logic::BK::CItemStack m_stack;
  const Logic::BK::CItemDescription* m_description = nullptr;
};

}  // namespace Client::Interface
