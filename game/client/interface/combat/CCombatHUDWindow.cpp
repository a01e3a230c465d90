/*
 * Builds the squad switcher and action-bar toggle from a UI template and keeps their shown state.
 * Instantiating the template is what supplies the elements: the visitor callbacks put them in
 * m_elements by name and keep the toggle button aside. The setters store their value first and
 * then touch the UI, so the getters answer even when the desktop or the toggle button is absent.
 */
#include "game/client/interface/combat/CCombatHUDWindow.h"

#include <strings.h>

#include "engine/ui/CUITemplates.h"
#include "engine/ui/CUIWindowButtonElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CInterfaceStore.h"

namespace Client::Interface {

namespace {

// Same order as EElement, whose values index both this list and the element table.
const char* const kNames[] = {"CHUD_ToggleActionBar", "CHUD_PrevSquad", "CHUD_SelectedSquad",
                              "CHUD_NextSquad"};
constexpr int32_t kToggleOnText = 795, kToggleOffText = 794;  // main texts
constexpr int32_t kToggleOnTip = 60, kToggleOffTip = 59;      // help texts

}  // namespace

CCombatHUDWindow::CCombatHUDWindow(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, kUIInputTransparent),
      CUITemplatesVisitor(desktop),
      m_desktop(desktop),
      m_game(game),
      m_elements(kNames, 4) {
  // Done in the body, when m_elements is already constructed and the callbacks can bind into it.
  if (desktop != nullptr && desktop->GetTemplates() != nullptr)
    desktop->GetTemplates()->Instantiate(kTemplate, *this, this, 0);
  // Has to follow the instantiation: before it there is no bound element to hide.
  ShowPlanningIndicator(false);
}

CCombatHUDWindow::~CCombatHUDWindow() = default;

void CCombatHUDWindow::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  m_elements.BindByName(name, element);
}

void CCombatHUDWindow::OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) {
  // Kept besides the table entry because SetToggleState writes the tooltip on the button itself.
  if (strcasecmp(name.c_str(), kNames[kToggle]) == 0) m_toggleButton = button;
  if (m_desktop != nullptr) m_desktop->GetStore().Register(name, button);
}

void CCombatHUDWindow::SetToggleState(bool on) {
  m_toggle = on;
  if (m_toggleButton == nullptr || m_desktop == nullptr) return;
  m_elements.SetText(kToggle, m_desktop->GetText(0, on ? kToggleOnText : kToggleOffText));
  m_toggleButton->m_toolTip = m_desktop->GetText(1, on ? kToggleOnTip : kToggleOffTip);
}

void CCombatHUDWindow::ShowSquadName(int32_t squad) {
  m_squad = squad;
  if (m_desktop != nullptr) m_elements.SetText(kSelectedSquad, m_desktop->GetSquadName(squad));
}

void CCombatHUDWindow::ShowPlanningIndicator(bool shown) {
  m_planning = shown;
  // The toggle's own element serves as the indicator, so hiding the indicator hides the toggle
  // too.
  m_elements.Show(kToggle, shown);
}

}  // namespace Client::Interface
