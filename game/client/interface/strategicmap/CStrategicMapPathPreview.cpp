/*
 * Shows a route as a row of evenly spaced marks, with a flag on the first one while the preview is
 * checked. SetFromSquad or SetPoints stores the route in map coordinates, Layout turns it into
 * window positions for the current view, and Draw paints those. Layout has to run again after the
 * points, the checked flag or the view change, since marks and hit box are computed there.
 */
#include "game/client/interface/strategicmap/CStrategicMapPathPreview.h"

#include <cmath>

#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUITemplates.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/client/interface/strategicmap/CStrategicMapSatellite.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldObjectSquad.h"

namespace Client::Interface {

namespace {

constexpr uint32_t kIdleColour = 0xFFA0A0A0u;

const CUIStyleImage* Image(const CDesktop* desktop, int32_t id) {
  if (desktop == nullptr || desktop->GetTemplates() == nullptr) return nullptr;
  return CUITemplatesLookup::GetImage(id, *desktop->GetTemplates());
}

CUIStyle* MapObjectStyle(CDesktop* desktop) {
  return desktop ? desktop->GetStyleByName("MapObject") : nullptr;
}

}  // namespace

CStrategicMapPathPreview::CStrategicMapPathPreview(CDesktop* desktop, CUIPoint corner, uint8_t baseLayer)
    : CUIWindowButtonElement(CUIRect{0, 0, 0, 0}, MapObjectStyle(desktop), kCommand),
      m_desktop(desktop),
      m_corner(corner),
      m_baseLayer(baseLayer) {
  m_layer = uint8_t(baseLayer + 5);
  if (desktop != nullptr) m_toolTip = desktop->GetText(1, kToolTip);
  Clear();
}

// Emptying the points is what frees the preview for AcquirePathPreview. The checked flag goes too,
// so SetChecked has to follow SetFromSquad or SetPoints.
void CStrategicMapPathPreview::Clear() {
  m_imageColour = CUITextColor(kIdleColour);
  m_flags &= ~uint32_t(kUIChecked);
  m_parameter = -1;
  m_points.clear();
  m_marks.clear();
  m_left = m_right = m_corner.x;
  m_top = m_bottom = m_corner.y;
}

void CStrategicMapPathPreview::SetPoints(const std::vector<CMatVector2>& points) {
  Clear();
  if (points.empty()) return;
  m_points = points;
  CUITextColor colour = m_style ? GetUIStyleTextColor(*m_style, 10) : CUITextColor(kIdleColour);
  // Routes given as points are drawn at half alpha; SetFromSquad keeps the idle colour from Clear.
  colour.first = CUIDisplay::ScaleAlphaBy(colour.first, 0.5f);
  colour.second = CUIDisplay::ScaleAlphaBy(colour.second, 0.5f);
  m_imageColour = colour;
}

void CStrategicMapPathPreview::SetFromSquad(const Logic::BK::CWorldObjectSquad& squad) {
  Clear();
  if (squad.route.empty()) return;
  m_parameter = squad.id;
  std::vector<CMatVector2> route;
  squad.GetRoutePoints(route);
  // Turned round so that the flag, which stands on the first mark, lands on the route's last
  // point: A, B, C are stored as C, B, A and then the squad's own position.
  for (auto it = route.rbegin(); it != route.rend(); ++it) m_points.push_back(*it);
  m_points.push_back(squad.position);
}

// Scales the mark's pixel width to map units at the shown zoom: a map size of 1000, a mark 8
// pixels wide and zoom 2 give 1000 * 0.001 * 8 / 2 = 4. Without the mark image the answer is 0,
// and Layout then sets no marks.
float CStrategicMapPathPreview::MarkStep(const CStrategicMapSatellite& view, const CDesktop* desktop) {
  const CUIStyleImage* mark = Image(desktop, kMarkSafe);
  if (mark == nullptr) return 0.0f;
  const Logic::BK::CWorld* world = view.GetWorld();
  const float side = world != nullptr ? world->GetMapSize() : view.GetMapSize().x;
  return side * 0.001f * float(mark->source.right - mark->source.left) / view.GetShownZoom();
}

void CStrategicMapPathPreview::Layout(const CStrategicMapSatellite& view) {
  m_marks.clear();
  const Logic::BK::CWorld* world = view.GetWorld();
  const float step = MarkStep(view, m_desktop);
  if (!m_points.empty() && step > 0.0f) {
    float carry = 1.0f;  // the first mark lies on the first point
    for (size_t i = 0; i + 1 < m_points.size(); ++i) {
      const CMatVector2 current = m_points[i], d = m_points[i + 1] - current;
      const float length = d.Length();
      // Nearly equal points are passed over before the division by length; carry stays as it was,
      // so the spacing goes on across them.
      if (length <= kShortest) continue;
      // carry is the part of a step already walked since the last mark. With step 4 and a first
      // segment of 10, e is 10 / 4 + 1 = 3.5: three marks at 0, 4 and 8, and 0.5 carried on. The
      // next segment then starts its marks at 4 * (1 - 0.5) = 2, which keeps the spacing around
      // the bend.
      const float e = (length + carry * step) / step;
      // A route of thousands of steps at the closest zoom still ends: n is bounded by the segment.
      const int n = int(std::floor(e));
      const CMatVector2 unit = d * (1.0f / length);
      for (int k = 1; k <= n; ++k) {
        const CMatVector2 p = current + unit * (step * (float(k) - carry));
        const CUIPoint at = view.WorldToWindow(p, false, false);
        // Judged for each mark, so one route can mix both kinds; without a world every mark counts
        // as not dangerous.
        const bool dangerous = world != nullptr && world->IsPointThreatened(p.x, p.y);
        m_marks.push_back({at.x, at.y, uint8_t(dangerous ? 1 : 0)});
      }
      carry = e - float(n);
    }
  }
  const CUIStyleImage* flag = Image(m_desktop, kFlagSafe);
  // The box covers the flag alone, not the marks, and depends on the checked flag being set before
  // Layout.
  if ((m_flags & kUIChecked) && !m_marks.empty() && flag != nullptr) {
    const int w = flag->source.right - flag->source.left, h = flag->source.bottom - flag->source.top;
    const SMark& first = m_marks.front();
    m_left = int16_t(m_corner.x + first.x - w / 2);
    m_right = int16_t(m_left + w);
    m_top = int16_t(m_corner.y + first.y - h);
    m_bottom = int16_t(m_corner.y + first.y);
  } else {
    // No flag: nothing here catches the clicks meant for the map.
    m_left = m_right = m_corner.x;
    m_top = m_bottom = m_corner.y;
  }
}

void CStrategicMapPathPreview::Draw(CUIDisplay& display) {
  if (m_marks.empty()) return;
  const CUITextColor colour = m_imageColour;
  if (m_flags & kUIChecked) {
    const SMark& first = m_marks.front();
    if (const CUIStyleImage* flag = Image(m_desktop, first.dangerous ? kFlagDangerous : kFlagSafe)) {
      const int w = flag->source.right - flag->source.left, h = flag->source.bottom - flag->source.top;
      const int x = m_corner.x + first.x, y = m_corner.y + first.y + 1;
      const CUITextColor flagColour = m_style ? GetUIStyleTextColor(*m_style, 10) : colour;
      display.DrawImageGradient(
          CUIRect{int16_t(x - w / 2), int16_t(y - h), int16_t(x - w / 2 + w), int16_t(y)}, flag->texture,
          flag->source, flagColour, 1, uint8_t(m_baseLayer + 4));
      if (m_flags & kUIHover)
        if (const CUIStyleImage* hover = Image(m_desktop, kFlagHover)) {
          const int hw = hover->source.right - hover->source.left,
                    hh = hover->source.bottom - hover->source.top;
          // Takes back the 1 added to y and lifts the hover image 4 pixels: with the corner at 0
          // and the first mark at 100, y is 101 and the bottom 96.
          const int bottom = y - 1 - 4;
          display.DrawImageGradient(
              CUIRect{int16_t(x - hw / 2), int16_t(bottom - hh), int16_t(x - hw / 2 + hw), int16_t(bottom)},
              hover->texture, hover->source, flagColour, 1, uint8_t(m_baseLayer + 5));
        }
    }
  }
  // Looked up once before the loop, since a long route can have thousands of marks.
  const CUIStyleImage* marks[2] = {Image(m_desktop, kMarkSafe), Image(m_desktop, kMarkDangerous)};
  for (const SMark& mark : m_marks) {
    const CUIStyleImage* image = marks[mark.dangerous ? 1 : 0];
    if (image == nullptr) continue;
    const int w = image->source.right - image->source.left, h = image->source.bottom - image->source.top;
    const int x = m_corner.x + mark.x - w / 2, y = m_corner.y + mark.y - h / 2;
    display.DrawImageGradient(CUIRect{int16_t(x), int16_t(y), int16_t(x + w), int16_t(y + h)}, image->texture,
                              image->source, colour, 1, m_baseLayer);
  }
}

}  // namespace Client::Interface
