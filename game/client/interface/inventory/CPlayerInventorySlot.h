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
  CPlayerInventorySlot(CUIStyle* style, CUIWindow* owner, int32_t slotKind, const CUIRect& rect,
                       int32_t index, bool itemAccess)
      : CUIWindowImageButton(rect, style, 0),
        m_owner(owner),
        m_slotKind(slotKind),
        m_index(index),
        m_itemAccess(itemAccess) {}

  // description null: the slot shows nothing.
  void SetItem(const Logic::BK::CItemStack& stack, const Logic::BK::CItemDescription* description) {
    m_stack = stack;
    m_description = description;
  }

  void Clear() {
    m_stack = Logic::BK::CItemStack{};
    m_description = nullptr;
    m_overlayImage = -1;
    m_countLimit = -1;
  }
  // A hand slot of the quickbar stays pressed while its item is armed.
  void SetPressed(bool pressed) { SetChecked(pressed); }
  bool IsPressed() const { return (m_flags & kUIChecked) != 0; }

  const Logic::BK::CItemStack& GetStack() const { return m_stack; }
  const Logic::BK::CItemDescription* GetDescription() const { return m_description; }
  int32_t GetSlotKind() const { return m_slotKind; }

  // Template image drawn over the item (reloading, clearing a jam), -1 for none.
  int32_t m_overlayImage = -1;
  // The count shown after the stack's, -1 for none (a magazine's capacity).
  int32_t m_countLimit = -1;
  // Whether the soldier has the skill the item asks for.
  bool m_usable = true;

 private:
  CUIWindow* m_owner;
  int32_t m_slotKind;
  int32_t m_index;
  bool m_itemAccess;
  Logic::BK::CItemStack m_stack;
  const Logic::BK::CItemDescription* m_description = nullptr;
};

}  // namespace Client::Interface
