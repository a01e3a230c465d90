// The overlay of the exchange of items between two squad members; its screen comes with the screens that use
// it.
#pragma once

#include "game/client/interface/COverlayWindow.h"

namespace Client::Interface {

class CPlayerExchange : public COverlayWindow {
 public:
  using COverlayWindow::COverlayWindow;
};

}  // namespace Client::Interface
