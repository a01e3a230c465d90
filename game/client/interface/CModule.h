// The base of the five full-screen module screens the desktop switches between.
#pragma once

#include "engine/ui/CUIWindow.h"

namespace Game::BK {
class CSystem;
}

namespace Client::Interface {

class CDesktop;

class CModule : public CUIWindow {
 public:
  // Input-transparent: a module's screen covers the whole desktop, but the pointer is over the interface
  // only where one of its elements is; elsewhere it reaches the world.
  CModule(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
      : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, kUIInputTransparent),
        m_desktop(desktop),
        m_game(game) {}
  // The module's off-screen pictures (portraits, maps), drawn before the frame.
  virtual void RenderOffscreen(float seconds) = 0;
  virtual void OnOverlayClosed(int overlay) { (void)overlay; }
  // Rebuilt after a device reset.
  virtual void Invalidate() { ++m_invalidations; }

  CDesktop* GetDesktop() const { return m_desktop; }
  int m_invalidations = 0;

 protected:
  CDesktop* m_desktop;
  Game::BK::CSystem* m_game;
};

}  // namespace Client::Interface
