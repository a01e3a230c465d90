// The main menu (module 2): its background window with the build label. The menu's pages come with the
// meta screens.
#pragma once

#include <string>

#include "game/client/interface/CMainMenuBGWindow.h"
#include "game/client/interface/CModule.h"

namespace Client::Interface {

class CMainMenu : public CModule {
 public:
  CMainMenu(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game);
  // The background keeps its version text and video frame current while the menu shows.
  void RenderOffscreen(float seconds) override;
  CMainMenuBGWindow& GetBackground() { return *m_background; }

 private:
  CMainMenuBGWindow* m_background;  // child
};

}  // namespace Client::Interface
