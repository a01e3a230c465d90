// A web page of the laptop's browser: a template of the library shown as it is, and the base of the
// programmed pages, which pass the chosen mercenary in the page name.
#pragma once

#include <string>

#include "game/client/interface/laptop/LaptopPage.h"

namespace Client::Interface {

class CLaptopBrowserURLWindow : public CLaptopPage {
 public:
  static constexpr int kHostLayer = 63, kReportLayer = 75;

  // layer: the offset of the templates the host loads; names may be null for the plain host.
  CLaptopBrowserURLWindow(CDesktop* desktop, const CUIRect& rect, uint8_t layer,
                          const char* const* names = nullptr, uint32_t count = 0)
      : CLaptopPage(desktop, rect, kPageFlags, names, count), m_layer(layer) {}

  // Replaces what the host shows by the template; false when the library has no window of it.
  bool LoadPage(int32_t templateId);

  std::string m_pageName = "<uninitialized>";

 protected:
  uint8_t m_layer;
};

}  // namespace Client::Interface
