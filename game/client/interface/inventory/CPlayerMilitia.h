// The overlay of the equipment of a location's militia; its screen comes with the screens that use it.
#pragma once

#include "game/client/interface/COverlayWindow.h"

namespace Client::Interface {

class CPlayerMilitia : public COverlayWindow {
 public:
  using COverlayWindow::COverlayWindow;
};

}  // namespace Client::Interface
