// The dialogue overlay; its screen comes with the strategic screens. A return-to-laptop value of 0 makes
// the desktop reopen the laptop when the dialogue closes.
#pragma once

#include <cstdint>

#include "game/client/interface/COverlayWindow.h"

namespace Client::Interface {

class CDialogWindow : public COverlayWindow {
 public:
  using COverlayWindow::COverlayWindow;
  int32_t m_returnToLaptop = 1;
};

}  // namespace Client::Interface
