// The game-start screen (module 3): the starting team of a new campaign, rebuilt for the chosen content
// each time it shows, under the status panel.
#pragma once

#include "game/client/interface/CModule.h"
#include "game/client/interface/mainmenu/CMetaGame.h"

namespace Client::Interface {

class CGlobal;
class CGameStartWindow;

class CGameStart : public CModule {
 public:
  CGameStart(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game);
  void RenderOffscreen(float seconds) override { (void)seconds; }
  void OnShow(bool shown) override;
  CGlobal* GetStatus() const { return m_status; }
  CGameStartWindow* GetWindow() const { return m_window; }

 private:
  // Replaces the window by one of the template the selected content asks for.
  void RebuildWindow(int32_t templateId);

  CMetaGame m_meta;
  CGlobal* m_status = nullptr;           // child
  CGameStartWindow* m_window = nullptr;  // child
};

}  // namespace Client::Interface
