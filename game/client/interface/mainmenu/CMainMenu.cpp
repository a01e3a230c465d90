/*
 * Runs the main menu as a module with three children: background, start buttons and an options
 * overlay. Commands reach OnCommand, which opens a page of the overlay, asks the desktop to load
 * or quit, or leaves the command to CModule. Showing the menu brings back the start buttons and
 * hides the overlay. The children are created in the constructor and used without null checks
 * afterwards.
 */
#include "game/client/interface/mainmenu/CMainMenu.h"

#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CDesktopCallbacks.h"
#include "game/client/interface/mainmenu/CMainMenuStartWindow.h"
#include "game/client/interface/options/COptionsPages.h"
#include "game/client/interface/options/COptionsWindow.h"
#include "game/logic/strategic/CSavegames.h"
#include "game/logic/strategic/CSystem.h"

namespace Client::Interface {

namespace {
constexpr int32_t kEscapeKey = 48;
}

CMainMenu::CMainMenu(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
    : CModule(desktop, rect, game), m_meta(desktop->GetMetaGame()) {
  m_flags |= kUIInputTransparent;
  m_background =
      new CMainMenuBGWindow(desktop, rect, m_meta, desktop->GetVideoFolder(), desktop->GetVideoElement());
  AddChild(m_background);
  m_start = new CMainMenuStartWindow(desktop, rect, m_meta);
  m_start->Show(false);
  AddChild(m_start);
  m_options = new COptionsWindow(desktop, rect, game, true);
  AddChild(m_options);
  m_options->Show(false);
}

void CMainMenu::RenderOffscreen(float seconds) {
  (void)seconds;
  // A hidden menu skips the refresh, so neither text nor video frame is worked on.
  if (IsVisible()) m_background->Refresh();
}

void CMainMenu::OnShow(bool shown) {
  CModule::OnShow(shown);
  if (!shown) return;
  m_start->Show(true);
  m_options->Show(false);
}

bool CMainMenu::Update(CUIControls& input, float seconds) {
  if (m_desktop != nullptr && m_desktop->m_worldInput[0] && m_options->IsVisible()) {
    // The flag is used up while the options show, whatever the key does and even if a dialogue
    // keeps them open. CModule::Update still gets the same input afterwards.
    m_desktop->m_worldInput[0] = false;
    if (input.GetCounter(kEscapeKey) < 0 && !m_options->HasOpenDialog()) m_options->Close();
  }
  return CModule::Update(input, seconds);
}

void CMainMenu::OpenPage(int n) {
  m_options->Open();
  m_options->ShowPage(n, 0);
}

bool CMainMenu::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  switch (command) {
    case 416:
      // The command counts as handled even if the options are already hidden.
      if (m_options->IsVisible()) m_options->Close();
      return true;
    case 3200:
      // Command 3241 opens the same page without this call and so leaves the content selection as
      // it is.
      if (m_meta.rules) m_meta.rules->SelectContent(nullptr, false, true);
      OpenPage(COptionsPages::kPreGame);
      return true;
    case 3201:
      OpenPage(COptionsPages::kLoad);
      return true;
    case 3203: {
      // The register keeps the oldest first: Continue takes the newest.
      const Logic::BK::CSavegames* savegames = m_meta.GetSavegames();
      // With nothing to continue, the command is taken and the menu stays as it is.
      if (savegames == nullptr || savegames->GetEntries().empty()) return true;
      const int32_t newest = CMainMenuStartWindow::FindNewestSavegame(*savegames);
      if (m_desktop != nullptr) {
        m_desktop->CloseOverlay();
        // The callbacks are optional; without them the overlay closes and nothing is loaded.
        if (CDesktopCallbacks* callbacks = m_desktop->GetCallbacks()) callbacks->LoadSavegame(newest);
      }
      return true;
    }
    case 3205:
      OpenPage(COptionsPages::kConfirmTutorial);
      return true;
    case 3207:
      // Only raises a flag, so no window is destroyed while its command is still being handled.
      if (m_desktop != nullptr) m_desktop->m_quit = true;
      return true;
    case 3212:
      OpenPage(COptionsPages::kOptions);
      return true;
    case 3239:
      OpenPage(COptionsPages::kPackages);
      return true;
    case 3241:
      OpenPage(COptionsPages::kPreGame);
      return true;
    default:
      return CModule::OnCommand(secondary, command, parameter);
  }
}

}  // namespace Client::Interface
