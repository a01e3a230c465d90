// The overlay of the options; its screen comes with the screens that use it.
#pragma once

#include "game/client/interface/COverlayWindow.h"

namespace Client::Interface {

class COptionsWindow : public COverlayWindow {
 public:
  using COverlayWindow::COverlayWindow;
};

}  // namespace Client::Interface
