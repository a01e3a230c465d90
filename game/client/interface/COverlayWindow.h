// The base of the modal screens opened over the current module: a topmost window over a dimming
// background that fades in and out, swallows input while it fades and pauses the game while it is open.
#pragma once

#include "engine/ui/CUIWindow.h"

namespace Game::BK {
class CSystem;
}

class CUIWindowImageView;

namespace Client::Interface {

class CDesktop;

class COverlayWindow : public CUIWindow {
 public:
  COverlayWindow(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game);
  ~COverlayWindow() override;

  bool Update(CUIControls& input, float seconds) override;
  virtual void RenderOffscreen(float seconds) { (void)seconds; }
  // True while a sub-dialog of the overlay is open: Escape then leaves the overlay open.
  virtual bool HasOpenDialog() const { return false; }
  virtual void Invalidate() { ++m_invalidations; }
  // False keeps the overlay open, when what it holds cannot be settled yet.
  virtual bool MayClose() { return true; }
  // Hands borrowed inventories back, stops voices.
  virtual void OnClose() {}

  bool Open();
  void Close();

  const CUIFade& GetFade() const { return m_fade; }
  CUIWindowImageView* GetBackground() const { return m_background; }
  bool m_pausesGame = true;
  int m_invalidations = 0;

 protected:
  // The game runs again unless the player paused it himself.
  void ReleasePause();

  CDesktop* m_desktop;
  Game::BK::CSystem* m_game;
  CUIWindowImageView* m_background = nullptr;
  CUIFade m_fade;
};

}  // namespace Client::Interface
