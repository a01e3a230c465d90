#include "game/client/interface/combat/CCombatMarkerWindow.h"

namespace Client::Interface {

CCombatMarkerWindow::CCombatMarkerWindow(CDesktop* desktop, const CUIRect& rect)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, kUIInputTransparent), m_desktop(desktop) {}

void CCombatMarkerWindow::Update(Game::BK::CSystem*) {}

bool CCombatMarkerWindow::GetMarkerPosition(int n, CMatVector3& out) const {
  if (n < 0 || n >= kMarkers) return false;
  out = m_positions[size_t(n)];
  return true;
}

void CCombatMarkerWindow::SetMarkerPosition(int n, const CMatVector3& position) {
  if (n >= 0 && n < kMarkers) m_positions[size_t(n)] = position;
}

}  // namespace Client::Interface
