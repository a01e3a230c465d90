// The game-start screen (module 3): its status panel. The screen's pages come with the meta screens.
#pragma once

#include "game/client/interface/CModule.h"

namespace Client::Interface {

class CGlobal;

class CGameStart : public CModule {
 public:
  CGameStart(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game);
  void RenderOffscreen(float seconds) override { (void)seconds; }
  CGlobal* GetStatus() const { return m_status; }

 private:
  CGlobal* m_status;  // child
};

}  // namespace Client::Interface
