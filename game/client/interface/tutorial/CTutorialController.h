// Shows the tutorial's current step as a text window, reports each completed or failed step in a second
// window with a sound and a spoken remark, and plays the step narrations. It watches the tutorial's step
// counter and state every frame.
#pragma once

#include <cstdint>

#include "engine/ui/CUIRect.h"

namespace Game::BK {
class CSystem;
}

namespace Client::Interface {

class CDesktop;
class CTutorialMainWindow;
class CTutorialResultWindow;

class CTutorialController {
 public:
  CTutorialController(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game);

  // The opening narration's length, -1 without one.
  float Start();
  void Update(float seconds);
  void HideWindows();

  // The narration recording of a step, -1 for none.
  static int NarrationOf(int step);

  CTutorialMainWindow* GetMainWindow() const { return m_main; }
  CTutorialResultWindow* GetResultWindow() const { return m_result; }
  int GetShownStep() const { return m_shownStep; }
  float GetStepTimer() const { return m_stepTimer; }
  float GetResultTimer() const { return m_resultTimer; }
  float GetIntroTimer() const { return m_introTimer; }

 private:
  void PlayNarration(int recording, int set);

  Game::BK::CSystem* m_game;
  CDesktop* m_desktop;
  CTutorialMainWindow* m_main;  // children of the desktop
  CTutorialResultWindow* m_result;
  int m_shownStep = -1;
  bool m_mayReportFailure = true;
  float m_stepTimer = 0.0f;
  float m_resultTimer = 0.0f;
  float m_introTimer = 0.0f;
};

}  // namespace Client::Interface
