/*
 * Joins the overlay's frame and back button to the pages. Each command goes to COptionsPages
 * first, and only a forwarded or unhandled one reaches COverlayWindow. The back button is
 * refreshed after each page change made through this class, since its visibility depends on the
 * current page.
 */
#include "game/client/interface/options/COptionsWindow.h"

#include "engine/ui/CUITemplates.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/options/COptionsSubWindow.h"

namespace Client::Interface {

namespace {
const char* const kOptionsNames[] = {"MMENU_Back"};
}

COptionsWindow::COptionsWindow(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game, bool mainMenu)
    : COverlayWindow(desktop, rect, game), CUITemplatesVisitor(desktop), m_table(kOptionsNames, 1) {
  // In the main menu no game runs that the overlay could pause.
  if (mainMenu) m_pausesGame = false;
  // Instantiating calls back into OnElementCreated and OnButtonConfigured, which need m_table; it
  // is already constructed here.
  if (const CUITemplates* templates = desktop ? desktop->GetTemplates() : nullptr)
    templates->Instantiate(kTemplate, *this, this, COptionsSubWindow::kPageLayer);
  const CMetaGame meta = desktop ? desktop->GetMetaGame() : CMetaGame::From(game);
  m_pages = std::make_unique<COptionsPages>(*this, desktop, rect, meta, mainMenu);
  // Needs m_pages, so it can't come earlier.
  RefreshBack();
}

COptionsWindow::~COptionsWindow() = default;

void COptionsWindow::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  m_table.BindByName(name, element);
}

void COptionsWindow::OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) {
  m_table.BindButtonByName(name, button);
}

void COptionsWindow::OnShow(bool shown) {
  COverlayWindow::OnShow(shown);
  // The main menu's variant has no main page, so this call leaves it with no page shown.
  if (shown) ShowPage(COptionsPages::kMain, 0);
}

void COptionsWindow::ShowPage(int n, int32_t parameter) {
  m_pages->ShowPage(n, parameter);
  RefreshBack();
}

void COptionsWindow::RefreshBack() { m_table.Show(kBack, m_pages->IsBackShown()); }

bool COptionsWindow::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  const COptionsPages::SResult result = m_pages->OnCommand(command, parameter);
  RefreshBack();
  // Tested before handled, because a forwarding command sets both and would otherwise stop here.
  if (result.forwardCommand != 0)
    return COverlayWindow::OnCommand(secondary, result.forwardCommand, result.forwardParameter);
  if (result.handled) return true;
  return COverlayWindow::OnCommand(secondary, command, parameter);
}

}  // namespace Client::Interface
