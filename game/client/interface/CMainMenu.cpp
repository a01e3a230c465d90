#include "game/client/interface/CMainMenu.h"

#include "code_shared/base/CBaseString.h"
#include "engine/ui/UIFormat.h"
#include "game/client/interface/CGameStart.h"
#include "game/client/interface/CGlobal.h"

namespace Client::Interface {

void CMainMenuBGWindow::SetBuild(float number, const std::string& suffix, const std::string& label) {
  const std::string text = FormatText200("Build %2.2f%s (%s)", double(number), suffix.c_str(), label.c_str());
  m_buildText.assign(text.begin(), text.end());
}

CMainMenu::CMainMenu(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
    : CModule(desktop, rect, game) {
  m_background = new CMainMenuBGWindow(rect);
  AddChild(m_background);
}

CGameStart::CGameStart(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
    : CModule(desktop, rect, game) {
  m_status = new CGlobal(desktop);
  AddChild(m_status);
}

}  // namespace Client::Interface
