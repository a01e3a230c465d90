/*
 * Builds the start buttons from their template and ties Continue and Load to the savegame
 * register. The register is read each time the window is shown, so a change made while it is
 * visible appears at the next showing.
 */
#include "game/client/interface/mainmenu/CMainMenuStartWindow.h"

#include "game/logic/strategic/CSavegames.h"
#include "game/logic/strategic/CSystem.h"

namespace Client::Interface {

namespace {
const char* const kStartNames[] = {"MAIN_NewGame", "MAIN_ContinueGame", "MAIN_LoadGame",
                                   "MAIN_Options", "MAIN_PlayTutorial", "MAIN_BackToWindows"};
}

CMainMenuStartWindow::CMainMenuStartWindow(CDesktop* desktop, const CUIRect& rect, const CMetaGame& game)
    : COptionsSubWindow(desktop, rect, 2, kStartNames, 6, game) {
  Build(kTemplate, 0);
}

void CMainMenuStartWindow::OnShow(bool shown) {
  CUIWindow::OnShow(shown);
  if (!shown) return;
  const Logic::BK::CSavegames* savegames = m_game.GetSavegames();
  const bool any = savegames && !savegames->GetEntries().empty();
  m_table.SetEnabled(kContinueGame, any);
  m_table.SetEnabled(kLoadGame, any);
}

int32_t CMainMenuStartWindow::FindNewestSavegame(const Logic::BK::CSavegames& savegames) {
  const Logic::BK::SSavegameEntry* newest = nullptr;
  for (const Logic::BK::SSavegameEntry& e : savegames.GetEntries())
    if (!newest || !Logic::BK::IsSavedBefore(e, *newest)) newest = &e;
  return newest ? newest->number : -1;
}

}  // namespace Client::Interface
