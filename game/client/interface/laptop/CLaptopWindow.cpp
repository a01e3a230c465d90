/*
 * Frames the laptop: six tabs, a money display and one page window per tab. Tab commands are
 * turned into a page index, and ShowPage shows that page, hides the others and marks its tab. The
 * agency and the shop are two separate browser windows with different start pages, so each
 * remembers its own place. An opening starts with no page chosen, and the money display is
 * refreshed on each update.
 */
#include "game/client/interface/laptop/CLaptopWindow.h"

#include "engine/ui/CUITemplates.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/laptop/CLaptopBrowserWindow.h"
#include "game/client/interface/laptop/CLaptopEmailsWindow.h"
#include "game/client/interface/laptop/CLaptopPersonnelManagerWindow.h"
#include "game/client/interface/laptop/CLaptopQuestLogWindow.h"
#include "game/client/interface/laptop/CLaptopTransactionsWindow.h"
#include "game/logic/strategic/CWorld.h"

namespace Client::Interface {

namespace {
const char* const kTabNames[] = {"LT_EMails",    "LT_VMA",   "LT_Shop",
                                 "LT_Financial", "LT_Files", "LT_Personnel"};
const char* const kMoneyNames[] = {"MAIN_TotalBalance", "MAIN_DailyIncome"};
// The tab commands in page order.
constexpr int32_t kTabCommands[CLaptopWindow::kPages] = {3000, 3006, 3005, 3003, 3002, 3004};
constexpr int32_t kAgencyStart = 22, kShopStart = 104;
}  // namespace

// The position in kTabCommands is the page index, so this table, kTabNames and the page constants
// must keep one order. Command 3005 gives 2, the shop, and a command that belongs to no tab gives
// -1.
int CLaptopWindow::GetTabPage(int32_t command) {
  for (int page = 0; page < kPages; ++page)
    if (kTabCommands[page] == command) return page;
  return -1;
}

CLaptopWindow::CLaptopWindow(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
    : COverlayWindow(desktop, rect, game),
      CUITemplatesVisitor(desktop),
      m_tabs(kTabNames, kPages),
      m_money(kMoneyNames, 2) {
  // The first show takes the world's money at once.
  m_money.GetCounter().jump = true;
  // Instantiating the template reports its elements to this object, whose callbacks bind them to
  // m_tabs and m_money. Both are therefore constructed in the initialiser list, before this point.
  if (const CUITemplates* templates = desktop != nullptr ? desktop->GetTemplates() : nullptr)
    templates->Instantiate(kTemplate, *this, this, kLayer);
  m_pages[kPageMail] = m_mail = new CLaptopEmailsWindow(desktop, rect);
  m_pages[kPageAgency] = m_agency = new CLaptopBrowserWindow(desktop, rect, kAgencyStart);
  m_pages[kPageShop] = m_shop = new CLaptopBrowserWindow(desktop, rect, kShopStart);
  m_pages[kPageFinances] = m_finances = new CLaptopTransactionsWindow(desktop, rect);
  m_pages[kPageQuests] = m_quests = new CLaptopQuestLogWindow(desktop, rect);
  m_pages[kPagePersonnel] = m_personnel = new CLaptopPersonnelManagerWindow(desktop, rect);
  for (CUIWindow* page : m_pages) {
    AddChild(page);
    page->Show(false);
  }
}

void CLaptopWindow::OnElementCreated(const std::string& name, CUIWindowElement* element) {
  m_tabs.BindByName(name, element);
  m_money.GetTable().BindByName(name, element);
}

void CLaptopWindow::OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) {
  m_tabs.BindButtonByName(name, button);
  m_money.GetTable().BindButtonByName(name, button);
}

void CLaptopWindow::OnShow(bool shown) {
  COverlayWindow::OnShow(shown);
  if (!shown) return;
  // Every opening starts without a page.
  for (int page = 0; page < kPages; ++page) {
    m_pages[page]->Show(false);
    m_tabs.SetSelected(uint32_t(page), false);
  }
  if (const Logic::BK::CWorld* world = GetLaptopWorld(COverlayWindow::m_desktop))
    m_tabs.SetEnabled(kPageShop, world->HasPlayerBase());
}

void CLaptopWindow::UpdateMoney() {
  if (const Logic::BK::CWorld* world = GetLaptopWorld(COverlayWindow::m_desktop)) m_money.Update(*world);
}

bool CLaptopWindow::Update(CUIControls& input, float seconds) {
  // Done before the base update, so the window's own update already works with the current money.
  UpdateMoney();
  return COverlayWindow::Update(input, seconds);
}

bool CLaptopWindow::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  // The return command is counted here and not consumed: it belongs to no tab, so it goes on to
  // CUIWindow below.
  if (command == kLaptopReturnCommand) ++m_returns;
  const int page = GetTabPage(command);
  if (page >= 0) {
    ShowPage(page);
    return true;
  }
  return CUIWindow::OnCommand(secondary, command, parameter);
}

// An index outside the range, such as -1, hides all the pages and clears the tabs. Otherwise the
// other pages are hidden before the chosen one is shown, and the chosen page is not hidden first
// if it is already open.
void CLaptopWindow::ShowPage(int page) {
  for (int k = 0; k < kPages; ++k) {
    if (k != page) m_pages[k]->Show(false);
    m_tabs.SetSelected(uint32_t(k), k == page);
  }
  if (page >= 0 && page < kPages) m_pages[page]->Show(true);
}

}  // namespace Client::Interface
