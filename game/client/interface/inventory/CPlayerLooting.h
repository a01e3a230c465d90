// The overlay of the looting of a container or a fallen soldier; its screen comes with the screens that use
// it.
#pragma once

#include "game/client/interface/COverlayWindow.h"

namespace Client::Interface {

class CPlayerLooting : public COverlayWindow {
 public:
  using COverlayWindow::COverlayWindow;
};

}  // namespace Client::Interface
