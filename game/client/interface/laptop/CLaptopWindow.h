// The laptop: the player's terminal over the strategic screens, with its six pages (mail, the mercenary
// agency, the weapon shop, the financial record, the quest files and the personnel page) behind tabs, and
// the money and daily income.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/CUITemplatesVisitor.h"
#include "game/client/interface/COverlayWindow.h"
#include "game/client/interface/elements/CElementTable.h"
#include "game/client/interface/strategicmap/CFinancePanel.h"

namespace Client::Interface {

class CLaptopBrowserWindow;
class CLaptopEmailsWindow;
class CLaptopTransactionsWindow;
class CLaptopQuestLogWindow;
class CLaptopPersonnelManagerWindow;

// The command that returns the laptop to the page a dialogue left.
constexpr int32_t kLaptopReturnCommand = 3006;

class CLaptopWindow : public COverlayWindow, public CUITemplatesVisitor {
 public:
  static constexpr int kPages = 6;
  enum { kPageMail, kPageAgency, kPageShop, kPageFinances, kPageQuests, kPagePersonnel };
  static constexpr int32_t kTemplate = 8;
  static constexpr int kLayer = 60;

  CLaptopWindow(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game);

  void OnElementCreated(const std::string& name, CUIWindowElement* element) override;
  void OnButtonConfigured(const std::string& name, CUIWindowButtonElement* button) override;
  void OnShow(bool shown) override;
  bool Update(CUIControls& input, float seconds) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;
  void ShowPage(int page);
  // The money display's step of a frame, from the world.
  void UpdateMoney();

  // The tab page a command shows; -1 for any other command.
  static int GetTabPage(int32_t command);
  CUIWindow* GetPage(int page) const { return page >= 0 && page < kPages ? m_pages[page] : nullptr; }
  CLaptopEmailsWindow* GetMail() const { return m_mail; }
  CLaptopBrowserWindow* GetAgency() const { return m_agency; }
  CLaptopBrowserWindow* GetShop() const { return m_shop; }
  CLaptopTransactionsWindow* GetFinances() const { return m_finances; }
  CLaptopQuestLogWindow* GetQuests() const { return m_quests; }
  CElementTable& GetTabs() { return m_tabs; }
  CFinancePanel& GetMoney() { return m_money; }
  int m_returns = 0;

 private:
  CElementTable m_tabs;
  CFinancePanel m_money;
  CLaptopEmailsWindow* m_mail;
  CLaptopBrowserWindow* m_agency;
  CLaptopBrowserWindow* m_shop;
  CLaptopTransactionsWindow* m_finances;
  CLaptopQuestLogWindow* m_quests;
  CLaptopPersonnelManagerWindow* m_personnel;
  CUIWindow* m_pages[kPages] = {};
};

}  // namespace Client::Interface
