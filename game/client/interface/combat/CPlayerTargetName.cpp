#include "game/client/interface/combat/CPlayerTargetName.h"

namespace Client::Interface {

CPlayerTargetName::CPlayerTargetName(CDesktop* desktop, const CUIRect& rect)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, kUIInputTransparent), m_desktop(desktop) {}

void CPlayerTargetName::ShowAbove(const CUIPoint& point, const std::u16string& name) {
  m_name = name;
  m_anchor = point;
  const int16_t width = int16_t(m_right - m_left), height = int16_t(m_bottom - m_top);
  Move(int16_t(point.x - width / 2 - m_left), int16_t(point.y - height - m_top));
  Show(true);
}

}  // namespace Client::Interface
