// The laptop's browser: one web page at a time, the agency's or the shop's programmed pages or a template
// page, moved by links (command 2000 with the page id).
#pragma once

#include <cstdint>

#include "game/client/interface/laptop/LaptopPage.h"

namespace Client::Interface {

class CLaptopBrowserURLWindow;
class CLaptopBrowserWeaponShopWindow;
class CLaptopBrowserShopOrderWindow;
class CLaptopBrowserVMAWindow;
class CLaptopBrowserVMAMercDetailsWindow;

class CLaptopBrowserWindow : public CLaptopPage {
 public:
  static constexpr int32_t kCommandLink = 2000;
  static constexpr int32_t kAgencyList = 22, kAgencyDetails = 24, kShop = 104, kShopOrder = 105;

  CLaptopBrowserWindow(CDesktop* desktop, const CUIRect& rect, int32_t startPage);

  void OnShow(bool shown) override;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override;
  void ShowPage(int32_t id);

  int32_t GetCurrentPage() const { return m_current; }
  CLaptopBrowserURLWindow* GetHost() const { return m_host; }
  CLaptopBrowserWeaponShopWindow* GetShop() const { return m_shop; }
  CLaptopBrowserShopOrderWindow* GetOrderForm() const { return m_order; }
  CLaptopBrowserVMAWindow* GetAgency() const { return m_agency; }
  CLaptopBrowserVMAMercDetailsWindow* GetDetails() const { return m_details; }

 private:
  CLaptopBrowserURLWindow* m_host;
  CLaptopBrowserWeaponShopWindow* m_shop;
  CLaptopBrowserShopOrderWindow* m_order;
  CLaptopBrowserVMAWindow* m_agency;
  CLaptopBrowserVMAMercDetailsWindow* m_details;
  int32_t m_current;
};

}  // namespace Client::Interface
