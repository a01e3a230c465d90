// The map objects of the satellite view: rebuilt from the world every frame with the selection kept by
// kind and id, faded in when discovered and out after a troop was last seen, placed on the map, and one
// route preview for each travelling squad. The windows are children of the view and reused in order.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ui/CUIRect.h"

namespace Logic::BK {
class CWorld;
}

namespace Client::Interface {

class CDesktop;
class CStrategicMapObjectWindow;
class CStrategicMapPathPreview;
class CStrategicMapSatellite;

class CStrategicMapObjectLayer {
 public:
  // Seconds of game time over which an object fades in after its discovery, and a troop out after it was
  // last seen.
  static constexpr float kFadeSeconds = 150.0f;

  // layer: the view's layer + 8; the object windows draw from one above it.
  CStrategicMapObjectLayer(uint8_t layer, CDesktop* desktop, const CUIRect& rect,
                           CStrategicMapSatellite* view);

  // From the world of this frame (null: every object goes).
  void Rebuild(Logic::BK::CWorld* world);
  void UpdateHitBoxes(const CStrategicMapSatellite& view);
  // Marks window index selected and every other one not; -1 clears all. Answers that window or null.
  CStrategicMapObjectWindow* SetSelected(int index);
  CStrategicMapObjectWindow* GetWindow(int index) const;
  int FindOwnSquad(int32_t squadId) const;
  CStrategicMapObjectWindow* AcquireWindow();
  CStrategicMapPathPreview* AcquirePathPreview();

  const std::vector<CStrategicMapObjectWindow*>& GetWindows() const { return m_windows; }
  const std::vector<CStrategicMapPathPreview*>& GetPathPreviews() const { return m_previews; }
  uint8_t GetLayer() const { return m_layer; }
  int32_t m_hiddenSquad = -1;

 private:
  CDesktop* m_desktop;
  uint8_t m_layer;
  CUIRect m_rect;
  CStrategicMapSatellite* m_view;
  std::vector<CStrategicMapObjectWindow*> m_windows;  // children of the view
  std::vector<CStrategicMapPathPreview*> m_previews;  // children of the view
};

}  // namespace Client::Interface
