/*
 * Writes the player's choices straight into the options of the game rules and marks the matching
 * buttons from those same options. The page keeps no copy of its own, so RefreshMarks can run at
 * any time and show the current state.
 */
#include "game/client/interface/options/COptionsPreGameWindow.h"

#include "game/logic/strategic/CSystem.h"

namespace Client::Interface {

namespace {
// The first four positions are the element numbers RefreshMarks uses; keep both in step.
const char* const kPreGameNames[] = {"PREGAME_ToggleDifficultyNormal", "PREGAME_ToggleDifficultyHigh",
                                     "PREGAME_ToggleTacticalOff", "PREGAME_ToggleTacticalOn",
                                     "PREGAME_AcceptOptions"};
}

COptionsPreGameWindow::COptionsPreGameWindow(CDesktop* desktop, const CUIRect& rect, const CMetaGame& game)
    : COptionsSubWindow(desktop, rect, 2, kPreGameNames, 5, game) {
  Build(kTemplate);
}

void COptionsPreGameWindow::OnShow(bool shown) {
  CUIWindow::OnShow(shown);
  // This runs on hiding too, so the choices must be read from the rules before the page goes away.
  if (m_game.rules) {
    m_game.rules->GetOptions().difficulty = 0;
    m_game.rules->GetOptions().presentationOption = false;
  }
  RefreshMarks();
}

bool COptionsPreGameWindow::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  if (command < kCommandNormal || command > kCommandTacticalOn || !m_game.rules)
    return COptionsSubWindow::OnCommand(secondary, command, parameter);
  Logic::BK::CGameOptions& options = m_game.rules->GetOptions();
  // The difficulty is the distance from kCommandNormal: 3300 gives 0 and 3301 gives 1.
  if (command <= kCommandHigh)
    options.difficulty = command - kCommandNormal;
  else
    options.presentationOption = command == kCommandTacticalOn;
  RefreshMarks();
  return true;
}

bool COptionsPreGameWindow::Update(CUIControls& input, float seconds) {
  const bool handled = COptionsSubWindow::Update(input, seconds);
  // Comes after the base update, so the marks match the options whatever the input did to the
  // buttons.
  RefreshMarks();
  return handled;
}

void COptionsPreGameWindow::RefreshMarks() {
  const Logic::BK::CGameOptions* options = m_game.rules ? &m_game.rules->GetOptions() : nullptr;
  const int32_t difficulty = options ? options->difficulty : 0;
  const bool tactical = options && options->presentationOption;
  m_table.SetSelected(0, difficulty == 0);
  m_table.SetSelected(1, difficulty == 1);
  m_table.SetSelected(2, !tactical);
  m_table.SetSelected(3, tactical);
}

}  // namespace Client::Interface
