// What the satellite view draws of a running level as the combat screen's minimap: path points and world
// markers, the soldiers, the outline of the camera's view; and the clicks on the minimap that move the
// camera or the selected soldiers. Lives for one draw or one click.
#pragma once

#include <cstdint>

#include "code_shared/base/CMatVector2.h"
#include "code_shared/base/CMatVector3.h"
#include "engine/ui/CUIRect.h"
#include "engine/ui/CUITextColor.h"

class CUIDisplay;

namespace Logic::BK {
class CWorld;
class CWorldObjectCombat;
}  // namespace Logic::BK

namespace Client::Interface {

class CStrategicMapSatellite;

class CStrategicMapSatelliteLayers {
 public:
  CStrategicMapSatelliteLayers(CStrategicMapSatellite& view, CUIDisplay& display);

  void DrawItemsAndMarkers();
  void DrawCombatants();
  void DrawViewCone();

  // A battle is drawn while both sides have squads, or on a location that still holds its defenders.
  static bool IsBattleShown(const Logic::BK::CWorld& world, const Logic::BK::CWorldObjectCombat& battle);
  // Left: the level camera looks at the map point; right: the selected soldiers move there.
  static void OrderFromMap(CStrategicMapSatellite& view, const CMatVector2& point, bool left);
  // A colour pulled towards opaque black (negative weight) or opaque near-white by |weight| / 255.
  static uint32_t Blink(uint32_t colour, int weight);
  // Towards the target by weight / 255 on every channel.
  static uint32_t Blend(uint32_t colour, uint32_t target, int weight);
  // Whether a segment touches the rectangle (0, 0, width, height): an end inside, or a crossed edge.
  static bool TouchesView(CUIPoint a, CUIPoint b, int width, int height);
  // A marker is drawn only when its rectangle lies strictly inside the view.
  static bool StrictlyInside(const CUIRect& rect, int width, int height);

 private:
  // The window position of a level point (rotation and centring applied).
  CUIPoint ToWindow(const CMatVector3& levelPoint) const;
  void Marker(int slot, const CMatVector3& levelPoint, uint32_t colour, float angle, bool rotated,
              int lower = 0);
  CUITextColor Colour(int32_t id) const;

  CStrategicMapSatellite& m_view;
  CUIDisplay& m_display;
  int m_w1 = 0, m_w2 = 0, m_bob = 0;
};

}  // namespace Client::Interface
