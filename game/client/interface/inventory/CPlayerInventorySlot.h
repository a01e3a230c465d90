// The item slot button of every item screen and of the quickbars' hands: draws the stack of one place
// with its condition, charges, count and price, and carries the drag container through which the player
// picks the stack up. BlendColor and DrawItemCount are the drawing helpers the other item screens share.
#pragma once

#include <string>

#include "engine/ui/CUIWindowImageButton.h"
#include "game/logic/strategic/CItemStack.h"

class CUIStyle;

namespace Logic::BK {
class CConfigDatabase;
class CItemDescription;
}  // namespace Logic::BK

namespace Client::Interface {

class CDesktop;
class CItemInfo;

// Each 8-bit channel (own x (255 - weight) + other x weight) / 255.
uint32_t BlendColor(uint32_t colour, uint32_t other, uint32_t weight);
// "%d", "%d/%d" or "(%d)" (count -1), nothing when both are -1: right-aligned 3 pixels inside the
// rectangle, the last line 6 pixels above its bottom, in the style's text colour, at the layer given.
std::u16string FormatItemCount(int32_t count, int32_t limit);
void DrawItemCount(CUIStyle* style, int32_t count, int32_t limit, const CUIRect& rect, uint8_t layer);
// Where an icon of the source rectangle's size stands in a slot: centred, at its own size when it fits
// 2 pixels inside the slot's edges, otherwise shrunk to fit there keeping its aspect. An icon sheet's
// weapons are wider than a backpack place; drawn at their own size they would cover the next places.
CUIRect FitItemIcon(const CUIRect& slot, const CUIRect& source);

class CPlayerInventorySlot : public CUIWindowImageButton {
 public:
  static constexpr int32_t kCommand = 425;
  // Bits of the command parameter: a slot of a screen's second side, a slot of the embedded ground list.
  static constexpr int32_t kSecondSide = 1 << 30;
  static constexpr uint32_t kGroundList = 1u << 31;
  enum EPriceMode : int32_t { PRICE_BUY = 0, PRICE_SELL = 1, PRICE_NONE = 2 };

  CPlayerInventorySlot(CUIStyle* style, CUIWindow* owner, int32_t slotKind, const CUIRect& rect,
                       int32_t index, bool itemAccess)
      : CUIWindowImageButton(rect, style, 0),
        m_owner(owner),
        m_slotKind(slotKind),
        m_index(index),
        m_itemAccess(itemAccess) {}

  // The desktop gives the icon sheets, the template images, the texts and the prices' database; without
  // one the slot keeps its stack and draws its frame only.
  void SetDesktop(CDesktop* desktop) { m_desktop = desktop; }
  CDesktop* GetDesktop() const { return m_desktop; }

  // description null: the slot shows nothing.
  void SetItem(const Logic::BK::CItemStack& stack, const Logic::BK::CItemDescription* description);
  void Clear();
  // Wraps the tooltip into a help text whose "%s" stands for it (at most 512 characters).
  void SetHintFormat(const std::u16string& format);

  // A hand slot of the quickbar stays pressed while its item is armed.
  void SetPressed(bool pressed) { SetChecked(pressed); }
  bool IsPressed() const { return (m_flags & kUIChecked) != 0; }

  const Logic::BK::CItemStack& GetStack() const { return m_stack; }
  const Logic::BK::CItemDescription* GetDescription() const { return m_description; }
  int32_t GetSlotKind() const { return m_slotKind; }
  int32_t GetIndex() const { return m_index; }
  void SetIndex(int32_t index) { m_index = index; }
  bool IsWide() const { return m_wide; }

  void Draw(CUIDisplay& display) override;
  void ShowToolTip(const std::u16string& text, int32_t command, int32_t parameter) override;

  // Template image drawn over the item (reloading, clearing a jam), -1 for none.
  int32_t m_overlayImage = -1;
  // The count shown after the stack's, -1 for none (a magazine's capacity).
  int32_t m_countLimit = -1;
  // The usable look: cleared where the item cannot be used or reached (a red tint).
  bool m_usable = true;
  // Set while a drag started from this slot runs.
  bool m_dragging = false;
  int32_t m_priceMode = PRICE_NONE;
  // The information window the tooltip fills, or null.
  CItemInfo* m_itemInfo = nullptr;
  // The database the prices and the information window read; the owner's containers set it.
  const Logic::BK::CConfigDatabase* m_database = nullptr;

 private:
  void DrawConditionBar(CUIDisplay& display, uint8_t alphaBoost);
  void DrawChargePips(CUIDisplay& display, uint8_t alphaBoost);
  void DrawBoxes(CUIDisplay& display);
  void DrawIcon(CUIDisplay& display, const CUITextColor& colour, const CUIRect& content);
  void DrawTemplateImage(CUIDisplay& display, int32_t image, const CUIRect& rect, uint32_t colour,
                         uint8_t layer);

  CUIWindow* m_owner;
  CDesktop* m_desktop = nullptr;
  int32_t m_slotKind;
  int32_t m_index;
  bool m_itemAccess;
  bool m_wide = false;
  Logic::BK::CItemStack m_stack;
  const Logic::BK::CItemDescription* m_description = nullptr;
};

// The drop-to-remove area of the character sheet and the militia screen: a frame and nothing else.
class CPlayerInventorySlotRemove : public CUIWindowImageButton {
 public:
  static constexpr int32_t kCommand = 424;
  CPlayerInventorySlotRemove(CDesktop* desktop, CUIStyle* style, const CUIRect& rect)
      : CUIWindowImageButton(rect, style, kCommand), m_desktop(desktop) {}
  void Draw(CUIDisplay& display) override;

 private:
  CDesktop* m_desktop;
};

}  // namespace Client::Interface
