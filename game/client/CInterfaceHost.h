// The interface host: the desktop with its post-effect sequences, updated and hidden with the display.
#pragma once

#include <memory>
#include <string>

#include "game/client/interface/CDesktop.h"

namespace Game::BK {
class CSystem;
class CCursor;
}  // namespace Game::BK

namespace Client {

class CFadeQuad;

// A timed post-effect sequence read from rootPath + "postfx\" + name + ".pfx".
struct CInterfacePostEffect {
  std::string name;
  std::string source;  // the sequence text
  bool active = false;
  float time = 0.0f;
  void Start() {
    active = true;
    time = 0.0f;
  }
  void Stop() {
    active = false;
    time = 0.0f;
  }
  void Update(float seconds) {
    if (active) time += seconds;
  }
};

class CInterfaceHost {
 public:
  enum { kFadeIn = 0, kCombatHud = 1 };

  CInterfaceHost(const std::string& rootPath, const std::string& gameFolder, Game::BK::CSystem* game,
                 Game::BK::CCursor* cursor, CFadeQuad* fadeQuad, Interface::CDesktopCallbacks* callbacks);
  ~CInterfaceHost();

  // One frame of the interface; false when the desktop asks to quit.
  bool Update(float seconds);

  Interface::CDesktop* GetDesktop() { return m_desktop.get(); }
  CInterfacePostEffect& GetSequence(int index) { return m_sequences[index]; }
  bool IsHidden() const { return m_hidden; }

 private:
  std::string m_rootPath;
  Game::BK::CSystem* m_game;
  CInterfacePostEffect m_sequences[2];
  std::unique_ptr<Interface::CDesktop> m_desktop;
  bool m_pauseEffectOn = false;
  bool m_hidden = false;
};

}  // namespace Client
