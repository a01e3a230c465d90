#include "game/client/interface/combat/CPlayerCommandLines.h"

namespace Client::Interface {

CPlayerCommandLines::CPlayerCommandLines(CDesktop* desktop, const CUIRect& rect,
                                         Logic::BK::CCommandLinks* links)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, kUIInputTransparent),
      m_desktop(desktop),
      m_links(links) {}

void CPlayerCommandLines::Refresh(bool rebuild, Logic::BK::CPlayerSquad*, Logic::BK::CPlayerControl*) {
  ++m_refreshes;
  if (rebuild) ++m_rebuilds;
}

}  // namespace Client::Interface
