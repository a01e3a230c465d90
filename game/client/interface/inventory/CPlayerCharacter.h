// The overlay of a squad member's character sheet and inventory; its screen comes with the tactical
// screens. Escape leaves it open while its split-count window is.
#pragma once

#include "game/client/interface/COverlayWindow.h"

namespace Client::Interface {

class CPlayerCharacter : public COverlayWindow {
 public:
  using COverlayWindow::COverlayWindow;
  bool HasOpenDialog() const override { return m_countWindow != nullptr && m_countWindow->IsVisible(); }

  // The split-count window, a child of the overlay once the screen makes it.
  CUIWindow* m_countWindow = nullptr;
};

}  // namespace Client::Interface
