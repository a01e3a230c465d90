// The laptop overlay; its screen comes with the strategic screens. It hears the command the desktop sends
// when a dialogue hands back to it.
#pragma once

#include <vector>

#include "game/client/interface/COverlayWindow.h"

namespace Client::Interface {

// The command that returns the laptop to the page a dialogue left.
constexpr int32_t kLaptopReturnCommand = 3006;

class CLaptopWindow : public COverlayWindow {
 public:
  using COverlayWindow::COverlayWindow;
  bool OnCommand(bool secondary, int32_t command, int32_t parameter) override {
    if (command == kLaptopReturnCommand) {
      ++m_returns;
      return true;
    }
    return COverlayWindow::OnCommand(secondary, command, parameter);
  }
  int m_returns = 0;
};

}  // namespace Client::Interface
