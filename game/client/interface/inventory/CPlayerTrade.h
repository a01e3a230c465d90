// The overlay of the trade with a merchant; its screen comes with the screens that use it.
#pragma once

#include "game/client/interface/COverlayWindow.h"

namespace Client::Interface {

class CPlayerTrade : public COverlayWindow {
 public:
  using COverlayWindow::COverlayWindow;
};

}  // namespace Client::Interface
