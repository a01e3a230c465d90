// The markers along the screen's border that point toward the characters out of view. It keeps each
// marker's world position, which the camera jumps to when the marker is clicked; placing and drawing the
// markers comes with the world map view.
#pragma once

#include <array>

#include "code_shared/base/CMatVector3.h"
#include "engine/ui/CUIWindow.h"

namespace Game::BK {
class CSystem;
}

namespace Client::Interface {

class CDesktop;

class CCombatMarkerWindow : public CUIWindow {
 public:
  static constexpr int kMarkers = 70;

  CCombatMarkerWindow(CDesktop* desktop, const CUIRect& rect);

  void Update(Game::BK::CSystem* game);
  using CUIWindow::Update;
  void SetRect(const CUIRect& rect) {
    m_left = rect.left;
    m_top = rect.top;
    m_right = rect.right;
    m_bottom = rect.bottom;
  }
  // Marker n's character position; false for an n outside 0..69.
  bool GetMarkerPosition(int n, CMatVector3& out) const;
  void SetMarkerPosition(int n, const CMatVector3& position);

 private:
  CDesktop* m_desktop;
  std::array<CMatVector3, kMarkers> m_positions{};
};

}  // namespace Client::Interface
