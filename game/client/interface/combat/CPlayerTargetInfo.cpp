#include "game/client/interface/combat/CPlayerTargetInfo.h"

namespace Client::Interface {

CPlayerTargetInfo::CPlayerTargetInfo(CDesktop* desktop, const CUIRect& rect)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, kUIInputTransparent), m_desktop(desktop) {}

void CPlayerTargetInfo::Fill(int form, int32_t targetId, const CUIPoint& point) {
  m_form = form;
  m_targetId = targetId;
  Move(int16_t(point.x - m_left), int16_t(point.y - m_top));
}

}  // namespace Client::Interface
