// The combat screen's squad switcher and action-bar toggle with the planning indicator. It keeps what the
// screen tells it; its template comes with the squad switcher.
#pragma once

#include "engine/ui/CUIWindow.h"

namespace Game::BK {
class CSystem;
}

namespace Client::Interface {

class CDesktop;

class CCombatHUDWindow : public CUIWindow {
 public:
  CCombatHUDWindow(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game);

  void SetToggleState(bool on) { m_toggle = on; }
  void ShowSquadName(int32_t squad) { m_squad = squad; }
  void ShowPlanningIndicator(bool shown) { m_planning = shown; }

  bool GetToggleState() const { return m_toggle; }
  int32_t GetSquadShown() const { return m_squad; }
  bool IsPlanningIndicatorShown() const { return m_planning; }

 private:
  CDesktop* m_desktop;
  Game::BK::CSystem* m_game;
  bool m_toggle = true;
  int32_t m_squad = -1;
  bool m_planning = false;
};

}  // namespace Client::Interface
