// The main menu (module 2): its background window with the build label. The menu's pages come with the
// meta screens.
#pragma once

#include <string>

#include "game/client/interface/CModule.h"

namespace Client::Interface {

class CMainMenuBGWindow : public CUIWindow {
 public:
  explicit CMainMenuBGWindow(const CUIRect& rect) : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, kUIInputTransparent) {}
  // "Build 1.01 (FINAL Aug 16 2012)" and the like.
  void SetBuild(float number, const std::string& suffix, const std::string& label);
  const std::u16string& GetBuildText() const { return m_buildText; }

 private:
  std::u16string m_buildText;
};

class CMainMenu : public CModule {
 public:
  CMainMenu(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game);
  void RenderOffscreen(float seconds) override { (void)seconds; }
  CMainMenuBGWindow& GetBackground() { return *m_background; }

 private:
  CMainMenuBGWindow* m_background;  // child
};

}  // namespace Client::Interface
