// The laptop's personnel page: its template only; what it shows of the squad comes with the squad screens.
#pragma once

#include "game/client/interface/laptop/LaptopPage.h"

namespace Client::Interface {

class CLaptopPersonnelManagerWindow : public CLaptopPage {
 public:
  CLaptopPersonnelManagerWindow(CDesktop* desktop, const CUIRect& rect)
      : CLaptopPage(desktop, rect, kPageFlags, nullptr, 0) {
    Build(kTemplate);
  }
  static constexpr int32_t kTemplate = 127;
};

}  // namespace Client::Interface
