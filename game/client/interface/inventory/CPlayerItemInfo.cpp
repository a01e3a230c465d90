/*
 * Places the information window and fills it once from its template; during that call the elements
 * come back through OnElementCreated, which binds them by name for the panel.
 */
#include "game/client/interface/inventory/CPlayerItemInfo.h"

#include "engine/ui/CUITemplates.h"
#include "engine/ui/CUIWindowElement.h"
#include "game/client/interface/CDesktop.h"

namespace Client::Interface {

CPlayerItemInfo::CPlayerItemInfo(CDesktop* desktop)
    : CUIWindow(0, 0, kWidth, kHeight, 0),
      CUITemplatesVisitor(desktop),
      CItemInfo(desktop),
      m_owner(desktop) {}

void CPlayerItemInfo::PlaceAt(int16_t x, int16_t y) {
  // Move takes a distance: from left 10 to x 100 it gets 90.
  Move(int16_t(x - m_left), int16_t(y - m_top));
  m_right = int16_t(m_left + kWidth);
  m_bottom = int16_t(m_top + kHeight);
  // Placed once: a second call only moves what the first made.
  if (m_placed || !m_owner || !m_owner->GetTemplates()) return;
  // Stays false if this fails, so the next call tries again.
  m_placed = m_owner->GetTemplates()->Instantiate(kTemplate, *this, this, kLayerOffset);
}

void CPlayerItemInfo::Reset() {
  GetElements().ShowAll(false);
  ResetFade();
}

void CPlayerItemInfo::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  GetElements().BindByName(name, element);
}

}  // namespace Client::Interface
