// The level's map in the bottom-left corner: the world map around the level, or the level's own map
// picture. The combat screen hands it the level's bounds and the portraits' lighting.
#pragma once

#include <string>

#include "engine/ui/CUIWindow.h"

namespace Game::BK {
class CSystem;
}

namespace Client::Interface {

class CDesktop;

struct SLevelBounds {
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

class CMiniMap : public CUIWindow {
 public:
  CMiniMap(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game);

  // The level's area on the world map.
  void ShowLevelOnWorldMap(const SLevelBounds& bounds);
  // The level's own picture over its area.
  void ShowLevelMap(const SLevelBounds& bounds, const std::string& picture);
  // The night tint of the map view.
  void SetAlternativeTint(bool on) { m_alternativeTint = on; }

  const SLevelBounds& GetBounds() const { return m_bounds; }
  const std::string& GetPicture() const { return m_picture; }
  bool HasAlternativeTint() const { return m_alternativeTint; }
  // How often the map view was set up anew.
  int GetProjections() const { return m_projections; }

 private:
  CDesktop* m_desktop;
  Game::BK::CSystem* m_game;
  SLevelBounds m_bounds;
  std::string m_picture;
  bool m_alternativeTint = false;
  int m_projections = 0;
};

}  // namespace Client::Interface
