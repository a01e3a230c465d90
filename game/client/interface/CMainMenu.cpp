/*
 * Builds the main menu and the game-start screen, two modules that consist of one child window so
 * far. The constructors create the child, add it to the module and keep a pointer to it for later
 * access.
 */
#include "game/client/interface/CMainMenu.h"

#include "code_shared/base/CBaseString.h"
#include "engine/ui/UIFormat.h"
#include "game/client/interface/CGameStart.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CGlobal.h"
#include "game/client/interface/CMetaGame.h"

namespace Client::Interface {

CMainMenu::CMainMenu(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
    : CModule(desktop, rect, game) {
  m_background = new CMainMenuBGWindow(desktop, rect, CMetaGame::From(game), desktop->GetDataFolder(),
                                       desktop->GetVideoElement());
  AddChild(m_background);
}

void CMainMenu::RenderOffscreen(float seconds) {
  (void)seconds;
  // A hidden menu skips the refresh, so its background may be out of date until the first call
  // after it is shown.
  if (IsVisible()) m_background->Refresh();
}

CGameStart::CGameStart(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
    : CModule(desktop, rect, game) {
  m_status = new CGlobal(desktop);
  AddChild(m_status);
}

}  // namespace Client::Interface
