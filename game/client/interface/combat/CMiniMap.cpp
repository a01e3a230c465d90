#include "game/client/interface/combat/CMiniMap.h"

namespace Client::Interface {

CMiniMap::CMiniMap(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, 0), m_desktop(desktop), m_game(game) {}

void CMiniMap::ShowLevelOnWorldMap(const SLevelBounds& bounds) {
  m_bounds = bounds;
  m_picture.clear();
  ++m_projections;
}

void CMiniMap::ShowLevelMap(const SLevelBounds& bounds, const std::string& picture) {
  m_bounds = bounds;
  m_picture = picture;
  ++m_projections;
}

}  // namespace Client::Interface
