/*
 * Draws the carried icon centred on the cursor at its source size, in a pulsing colour that shows
 * whether the target accepts it, with the count over it for kinds that stack.
 */
#include "game/client/interface/inventory/CPlayerInventoryDragDropItem.h"

#include <cmath>

#include "engine/ui/CUIDisplay.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/inventory/CPlayerInventorySlot.h"

namespace Client::Interface {

namespace {
constexpr const char* kStyleName = "PQUICK_Itembutton_Small";
}

CPlayerInventoryDragDropItem::CPlayerInventoryDragDropItem(CDesktop* desktop) : m_desktop(desktop) {
  m_kind = int32_t(kTagInventoryDrag);
  if (desktop) m_style = desktop->GetStyleByName(kStyleName);
}

uint32_t DragItemColour(float age, bool overTarget) {
  const uint32_t tint = overTarget ? 0xFFFFFFFFu : CPlayerInventoryDragDropItem::kRefusedTint;
  // Both waves are brought into ranges: fast runs from 0 to 1, slow from 0.5 to 1, so the pulse
  // weighs 50 to 100 of 255. At age 0 over a target the pulse is 0xFF464646 at weight 75, giving
  // 0xFFC8C8C8.
  const float fast = std::sin(6.25f * age) * 0.5f + 0.5f;
  const float slow = (std::sin(4.5f * age) * 0.5f + 0.5f) * 0.5f + 0.5f;
  const uint32_t pulse = BlendColor(0xFF8C8C8Cu, 0xFF000000u, uint32_t(fast * 255.0f));
  return BlendColor(tint, pulse, uint32_t(slow * 100.0f));
}

void CPlayerInventoryDragDropItem::Draw(CUIDisplay& display) {
  if (!m_texture || m_sourceKind == INVENTORY_NONE) return;
  // Right and bottom are built from left and top plus the size, so odd sizes lose no pixel: a
  // width of 33 spans -16 to +17.
  const int16_t w = int16_t(m_source.right - m_source.left), h = int16_t(m_source.bottom - m_source.top);
  const CUIRect dest{int16_t(m_position.x - w / 2), int16_t(m_position.y - h / 2),
                     int16_t(m_position.x - w / 2 + w), int16_t(m_position.y - h / 2 + h)};
  display.DrawImage(dest, m_texture, m_source, DragItemColour(m_age, m_overTarget != 0), 1, 0);
  // The desktop draws the drag above everything: the icon at its top layer, the count over it.
  if (m_count != -1) DrawItemCount(m_style, m_count, -1, dest, 1);
}

}  // namespace Client::Interface
