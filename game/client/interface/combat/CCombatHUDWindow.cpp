#include "game/client/interface/combat/CCombatHUDWindow.h"

namespace Client::Interface {

CCombatHUDWindow::CCombatHUDWindow(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, kUIInputTransparent),
      m_desktop(desktop),
      m_game(game) {}

}  // namespace Client::Interface
