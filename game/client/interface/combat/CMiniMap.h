// The level's map in the bottom-left corner: the world map view set up to show the current level, either
// the world map around the level or the level's own map picture, with the soldiers, markers and the
// camera's view on it. The combat screen hands it the level's bounds and the portraits' lighting.
#pragma once

#include <string>

#include "engine/ui/CUIWindow.h"

namespace Game::BK {
class CSystem;
}
namespace Logic {
class CLevel;
}
namespace Logic::BK {
class CLevelSector;
}

class CUIWindowImageView;

namespace Client::Interface {

class CDesktop;
class CStrategicMapSatellite;

struct SLevelBounds {
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

// The level's bounding box on the map, in map units through its sector (the level's z runs along the
// map's x): the rectangle a level's own picture spans, so the soldiers' dots land where they stand.
SLevelBounds LevelMapBounds(const Logic::CLevel& level, const Logic::BK::CLevelSector& sector);

class CMiniMap : public CUIWindow {
 public:
  static constexpr int32_t kFrameImage = 180;
  static constexpr float kWorldZoomMin = 12.25f, kWorldZoomMax = 42.0f;

  CMiniMap(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game);
  ~CMiniMap() override;

  // The level's area (map units) on the world map.
  void ShowLevelOnWorldMap(const SLevelBounds& bounds);
  // The level's own picture over its area.
  void ShowLevelMap(const SLevelBounds& bounds, const std::string& picture);
  // The map view's off-screen picture, before the frame.
  void RenderOffscreen();
  // The night tint of the map view.
  void SetAlternativeTint(bool on);

  const SLevelBounds& GetBounds() const { return m_bounds; }
  const std::string& GetPicture() const { return m_picture; }
  bool HasAlternativeTint() const { return m_alternativeTint; }
  // How often the map view was set up anew.
  int GetProjections() const { return m_projections; }
  CStrategicMapSatellite* GetMapView() const { return m_view; }

 private:
  // The side of the current campaign's world map.
  float WorldMapSide() const;
  int Campaign() const;

  CDesktop* m_desktop;
  Game::BK::CSystem* m_game;
  CStrategicMapSatellite* m_view;         // child
  CUIWindowImageView* m_frame = nullptr;  // child
  SLevelBounds m_bounds;
  std::string m_picture;
  bool m_alternativeTint = false;
  int m_projections = 0;
};

}  // namespace Client::Interface
