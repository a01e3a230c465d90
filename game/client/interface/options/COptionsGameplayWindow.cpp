/*
 * Connects the page's toggles to the tactical options. Pause buttons are collected by their
 * parameter while the template is built, showing the page copies the stored options into the
 * toggles, and a command writes the change back. Without tactical options the two commands are
 * still consumed, but store nothing.
 */
#include "game/client/interface/options/COptionsGameplayWindow.h"

#include "engine/ui/CUIWindowButtonElement.h"
#include "game/game/tactical/CTacticalOptions.h"

namespace Client::Interface {

namespace {
const char* const kGameplayNames[] = {"ToggleKillcam"};
constexpr uint32_t kKillCamToggle = 0;
}  // namespace

COptionsGameplayWindow::COptionsGameplayWindow(CDesktop* desktop, const CUIRect& rect, const CMetaGame& game)
    : COptionsSubWindow(desktop, rect, 2, kGameplayNames, 1, game) {
  Build(kTemplate);
}

void COptionsGameplayWindow::OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) {
  COptionsSubWindow::OnButtonConfigured(name, button);
  const int32_t index = button->m_parameter;
  // The range check keeps a template parameter such as 11 from being written past the end of
  // m_toggles.
  if (button->m_command == kCommandPause && index >= 0 && index < kPauses) m_toggles[index] = button;
}

void COptionsGameplayWindow::OnShow(bool shown) {
  CUIWindow::OnShow(shown);
  if (!shown || !m_game.tactical) return;
  for (int i = 0; i < kPauses; ++i)
    if (m_toggles[i]) m_toggles[i]->SetChecked(m_game.tactical->IsAutoPauseOn(i));
  m_table.SetSelected(kKillCamToggle, m_game.tactical->IsKillCamOn());
}

bool COptionsGameplayWindow::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  // The new value is read from the button, so its checked flag must already have switched when the
  // command arrives.
  if (command == kCommandPause) {
    // A pause the page has no toggle for changes nothing.
    if (parameter >= 0 && parameter < kPauses && m_toggles[parameter] && m_game.tactical)
      m_game.tactical->SetAutoPause(parameter, (m_toggles[parameter]->GetFlags() & kUIChecked) != 0);
    return true;
  }
  if (command == kCommandKillCam) {
    // Here the option is flipped first and the button then set from it, so the button follows the
    // stored value; without options it shows off.
    if (m_game.tactical) m_game.tactical->ToggleKillCam();
    m_table.SetSelected(kKillCamToggle, m_game.tactical && m_game.tactical->IsKillCamOn());
    return true;
  }
  return COptionsSubWindow::OnCommand(secondary, command, parameter);
}

}  // namespace Client::Interface
