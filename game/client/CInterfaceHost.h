// The interface host: the desktop with its post-effect sequences, updated and hidden with the display.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/display/postfx/CDspPostEffectSequence.h"
#include "game/client/interface/CDesktop.h"

namespace Game::BK {
class CSystem;
class CCursor;
}  // namespace Game::BK

namespace Client {

class CFadeQuad;

class CInterfaceHost {
 public:
  enum { kFadeIn = 0, kCombatHud = 1 };

  CInterfaceHost(const std::string& rootPath, const std::string& gameFolder, Game::BK::CSystem* game,
                 Game::BK::CCursor* cursor, CFadeQuad* fadeQuad, Interface::CDesktopCallbacks* callbacks);
  ~CInterfaceHost();

  // One frame of the interface; false when the desktop asks to quit.
  bool Update(float seconds);

  Interface::CDesktop* GetDesktop() { return m_desktop.get(); }
  CDspPostEffectSequence& GetSequence(int index) { return m_sequences[index]; }
  // The active effects of both sequences, the fade-in's first.
  void CollectPostEffects(std::vector<CDspPostEffect*>& list) const;
  bool IsHidden() const { return m_hidden; }

 private:
  std::string m_rootPath;
  Game::BK::CSystem* m_game;
  CDspPostEffectSequence m_sequences[2];  // "fadein", "combat_hud"
  std::unique_ptr<Interface::CDesktop> m_desktop;
  bool m_pauseEffectOn = false;
  bool m_hidden = false;
};

}  // namespace Client
