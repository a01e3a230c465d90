#include "game/client/interface/combat/CPlayerCommandStack.h"

namespace Client::Interface {

CPlayerCommandStack::CPlayerCommandStack(CDesktop* desktop, const CUIRect& rect)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, kUIInputTransparent), m_desktop(desktop) {}

Logic::BK::CPlayerPose& CPlayerCommandStack::Update(float, Logic::BK::CPlayerSquad*, Game::BK::CSystem*, bool,
                                                    std::vector<Game::CWorldViewItem*>&,
                                                    Logic::BK::CPlayerPose& pose) {
  if (m_rebuild) {
    m_rebuild = false;
    ++m_rebuilds;
  }
  return pose;
}

}  // namespace Client::Interface
