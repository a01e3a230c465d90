// The combat screen's squad switcher and action-bar toggle with the planning indicator, from its template.
#pragma once

#include "engine/ui/CUITemplatesVisitor.h"
#include "engine/ui/CUIWindow.h"
#include "game/client/interface/elements/CElementTable.h"

namespace Game::BK {
class CSystem;
}

namespace Client::Interface {

class CDesktop;

class CCombatHUDWindow : public CUIWindow, public CUITemplatesVisitor {
 public:
  static constexpr int32_t kTemplate = 141;
  // Positions in the name list the element table is built from; renumbering one side without the
  // other would bind texts to the wrong windows.
  enum EElement : uint32_t { kToggle = 0, kPreviousSquad = 1, kSelectedSquad = 2, kNextSquad = 3 };

  CCombatHUDWindow(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game);
  ~CCombatHUDWindow() override;

  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;
  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) override;

  // The toggle's text (main 795 on, 794 off) and tooltip (help 60 on, 59 off).
  void SetToggleState(bool on);
  void ShowSquadName(int32_t squad);
  void ShowPlanningIndicator(bool shown);

  bool GetToggleState() const { return m_toggle; }
  int32_t GetSquadShown() const { return m_squad; }
  bool IsPlanningIndicatorShown() const { return m_planning; }
  CUIWindowButtonElement* GetToggleButton() const { return m_toggleButton; }
  CElementTable& GetElements() { return m_elements; }

 private:
  // May be null; the methods check it before asking for texts or the store.
  CDesktop* m_desktop;
  Game::BK::CSystem* m_game;
  // Stays null until the template delivers a button with the toggle's name, compared without
  // regard to case.
  CUIWindowButtonElement* m_toggleButton = nullptr;
  CElementTable m_elements;
  // Starts on, but the text and tooltip remain the template's until SetToggleState is first
  // called.
  bool m_toggle = true;
  // -1 until ShowSquadName stores a squad.
  int32_t m_squad = -1;
  bool m_planning = false;
};

}  // namespace Client::Interface
