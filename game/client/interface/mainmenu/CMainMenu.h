// The main menu (module 2): the background with the looping video and the build text, the six start
// buttons and the options overlay of its own, through which a new game, a savegame, the tutorial, the
// options or the end of the program are chosen.
#pragma once

#include <string>

#include "game/client/interface/CModule.h"
#include "game/client/interface/mainmenu/CMainMenuBGWindow.h"

namespace Client::Interface {

class CMainMenuStartWindow;
class COptionsWindow;

class CMainMenu : public CModule {
 public:
  CMainMenu(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game);
  // The background keeps its version text and video frame current while the menu shows.
  void RenderOffscreen(float seconds) override;
  // Shown: the start buttons, the options closed.
  void OnShow(bool shown) override;
  // Escape closes the options unless a dialogue of theirs is open.
  bool Update(CUIControls& input, float seconds) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;

  CMainMenuBGWindow& GetBackground() { return *m_background; }
  CMainMenuStartWindow& GetStartWindow() { return *m_start; }
  COptionsWindow& GetOptions() { return *m_options; }

 private:
  // Opens the options overlay (fading in) on page n.
  void OpenPage(int n);

  CMetaGame m_meta;
  CMainMenuBGWindow* m_background;  // child
  CMainMenuStartWindow* m_start;    // child
  COptionsWindow* m_options;        // child
};

}  // namespace Client::Interface
