/*
 * Hosts five page windows over one rectangle and keeps at most one of them visible. The agency
 * list, agency details, shop and order form have fixed ids with a window of their own, and other
 * ids are loaded as templates into the shared host window. Links and reopening both end in
 * ShowPage, which records the id in m_current so that the next OnShow can return to it.
 */
#include "game/client/interface/laptop/CLaptopBrowserWindow.h"

#include "game/client/interface/laptop/CLaptopBrowserShopOrderWindow.h"
#include "game/client/interface/laptop/CLaptopBrowserURLWindow.h"
#include "game/client/interface/laptop/CLaptopBrowserVMAMercDetailsWindow.h"
#include "game/client/interface/laptop/CLaptopBrowserVMAWindow.h"
#include "game/client/interface/laptop/CLaptopBrowserWeaponShopWindow.h"

namespace Client::Interface {

namespace {
constexpr int32_t kFrameTemplate = 45, kFrameTopTemplate = 44;
}

// The start page is just stored here. All five windows stay hidden until OnShow passes m_current
// to ShowPage.
CLaptopBrowserWindow::CLaptopBrowserWindow(CDesktop* desktop, const CUIRect& rect, int32_t startPage)
    : CLaptopPage(desktop, rect, kPageFlags, nullptr, 0), m_current(startPage) {
  Build(kFrameTemplate, 0);
  Build(kFrameTopTemplate, kPageLayer);
  m_host = new CLaptopBrowserURLWindow(desktop, rect, CLaptopBrowserURLWindow::kHostLayer);
  m_shop = new CLaptopBrowserWeaponShopWindow(desktop, rect);
  m_order = new CLaptopBrowserShopOrderWindow(desktop, rect);
  m_agency = new CLaptopBrowserVMAWindow(desktop, rect);
  m_details = new CLaptopBrowserVMAMercDetailsWindow(desktop, rect, m_agency);
  for (CUIWindow* page : std::initializer_list<CUIWindow*>{m_host, m_shop, m_order, m_agency, m_details}) {
    AddChild(page);
    page->Show(false);
  }
}

void CLaptopBrowserWindow::OnShow(bool shown) {
  CLaptopPage::OnShow(shown);
  if (shown) {
    ShowPage(m_current);
    return;
  }
  // The next opening starts on the list page.
  if (m_current == kShopOrder) m_current = kShop;
  if (m_current == kAgencyDetails) m_current = kAgencyList;
}

bool CLaptopBrowserWindow::OnCommand(bool secondary, int32_t command, int32_t parameter) {
  if (command == kCommandLink) {
    ShowPage(parameter);
    return true;
  }
  return CLaptopPage::OnCommand(secondary, command, parameter);
}

void CLaptopBrowserWindow::ShowPage(int32_t id) {
  CLaptopBrowserURLWindow* left = nullptr;
  for (CLaptopBrowserURLWindow* page :
       std::initializer_list<CLaptopBrowserURLWindow*>{m_host, m_shop, m_order, m_agency, m_details}) {
    // Visibility has to be read before the hide below wipes it out, since the switch needs to know
    // which page the player is leaving.
    if (page->IsVisible()) left = page;
    page->Show(false);
  }
  CLaptopBrowserURLWindow* shown = nullptr;
  switch (id) {
    case kAgencyList:
      // Back from the details the list keeps its order and place.
      if (left != m_details) m_agency->OnCommand(false, CLaptopBrowserVMAWindow::kCommandReset, 0);
      shown = m_agency;
      break;
    case kAgencyDetails:
      // The details page takes over the name of the page that led to it. With no page visible
      // before, it keeps the name it had.
      if (left != nullptr) m_details->m_pageName = left->m_pageName;
      shown = m_details;
      break;
    case kShop:
      shown = m_shop;
      break;
    case kShopOrder:
      shown = m_order;
      break;
    default:
      if (!m_host->LoadPage(id)) return;
      shown = m_host;
      break;
  }
  shown->Show(true);
  m_current = id;
}

}  // namespace Client::Interface
