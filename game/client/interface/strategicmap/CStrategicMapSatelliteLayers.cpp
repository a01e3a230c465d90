/*
 * Draws the live parts of a running level onto the satellite view and turns clicks there into
 * camera moves or move orders. The constructor reads the view's clock once and derives the pulse
 * weights that the draw methods share. Path points, mines, world markers and soldiers take one
 * route: level position to map units, map units to window pixels, then a fit test in Marker before
 * drawing. The camera outline takes the same conversion but is cut at the view's edge instead of
 * being dropped.
 */
#include "game/client/interface/strategicmap/CStrategicMapSatelliteLayers.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "code_shared/base/CMatRect.h"
#include "engine/display/CDspView.h"
#include "engine/display/CDspViewFrustum.h"
#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUITemplates.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/client/interface/strategicmap/CStrategicMapSatellite.h"
#include "game/game/tactical/CCameraController.h"
#include "game/game/tactical/CCombat.h"
#include "game/game/tactical/CPlayer.h"
#include "game/game/tactical/CPlayerControlMouse.h"
#include "game/game/tactical/CSystem.h"
#include "game/game/tactical/CWorldMarker.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldObjectCombat.h"
#include "game/logic/tactical/CCombat.h"
#include "game/logic/tactical/CCombatItem.h"
#include "game/logic/tactical/CKnowledge.h"
#include "game/logic/tactical/CLevelSector.h"
#include "game/logic/tactical/CPathManager.h"
#include "game/logic/tactical/CPlayer.h"
#include "game/logic/tactical/CPlayerSelection.h"
#include "game/logic/tactical/CPlayerSquadManager.h"
#include "game/logic/tactical/CSystemLevelInstance.h"

namespace Client::Interface {

namespace {

constexpr int kSoldierSlot = 0;  // look k uses slot 2k (turned) or 2k + 1
constexpr int kPathSlot = 8, kMineSlot = 14, kMarkerSlot = 16;
constexpr uint8_t kMarkerLayer = CStrategicMapSatellite::kLayer + 4;

int Channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

}  // namespace

// Both weights are signed: m_w1 swings slowly within -60 to 60 and m_w2 fast within -127 to 127,
// so the narrowing to int8_t cannot wrap. m_bob runs from 0 to 50 on the same sine as m_w2, which
// puts a world marker lowest when it is brightest.
CStrategicMapSatelliteLayers::CStrategicMapSatelliteLayers(CStrategicMapSatellite& view, CUIDisplay& display)
    : m_view(view), m_display(display) {
  const float t = view.GetTime();
  m_w1 = int(int8_t(int(std::sin(3.0f * t) * 60.0f)));
  m_w2 = int(int8_t(int(std::sin(10.0f * t) * 127.0f)));
  m_bob = int(std::lround((0.5f + 0.5f * std::sin(10.0f * t)) * 50.0f));
}

// Alpha is blended like the colour channels. Weight 0 returns the colour, 255 the target, and
// values outside that range are clamped. A channel of 64 pulled towards 240 by 127 becomes 64 +
// 176 * 127 / 255 = 151.
uint32_t CStrategicMapSatelliteLayers::Blend(uint32_t colour, uint32_t target, int weight) {
  weight = std::clamp(weight, 0, 255);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = Channel(colour, shift), b = Channel(target, shift);
    out |= uint32_t(std::clamp(a + (b - a) * weight / 255, 0, 255)) << shift;
  }
  return out;
}

// Both targets have full alpha, so a translucent colour grows more opaque on either half of the
// swing; weight 0 leaves it unchanged.
uint32_t CStrategicMapSatelliteLayers::Blink(uint32_t colour, int weight) {
  return weight < 0 ? Blend(colour, 0xFF000000u, -weight) : Blend(colour, 0xFFF0F0F0u, weight);
}

bool CStrategicMapSatelliteLayers::StrictlyInside(const CUIRect& r, int width, int height) {
  return r.left > 0 && r.right < width && r.top > 0 && r.bottom < height;
}

// An end on the border counts as inside. From (-10, 50) to (110, 50) in a 100 by 100 view both
// ends are outside, yet the corners (100, 0) and (100, 100) lie on opposite sides of the segment,
// and its ends on opposite sides of the right edge, so it touches.
bool CStrategicMapSatelliteLayers::TouchesView(CUIPoint a, CUIPoint b, int width, int height) {
  auto inside = [&](CUIPoint p) { return p.x >= 0 && p.x <= width && p.y >= 0 && p.y <= height; };
  if (inside(a) || inside(b)) return true;
  auto orientation = [](float ax, float ay, float bx, float by, float cx, float cy) {
    const float v = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0);
  };
  auto crosses = [&](float cx, float cy, float dx, float dy) {
    const int o1 = orientation(a.x, a.y, b.x, b.y, cx, cy), o2 = orientation(a.x, a.y, b.x, b.y, dx, dy);
    const int o3 = orientation(cx, cy, dx, dy, a.x, a.y), o4 = orientation(cx, cy, dx, dy, b.x, b.y);
    return o1 != o2 && o3 != o4;
  };
  const float w = float(width), h = float(height);
  return crosses(0, 0, w, 0) || crosses(w, 0, w, h) || crosses(w, h, 0, h) || crosses(0, h, 0, 0);
}

bool CStrategicMapSatelliteLayers::IsBattleShown(const Logic::BK::CWorld&,
                                                 const Logic::BK::CWorldObjectCombat& battle) {
  if (!battle.attackers.empty() && !battle.defenders.empty()) return true;
  return battle.IsLocationDefended();
}

CUITextColor CStrategicMapSatelliteLayers::Colour(int32_t id) const {
  CDesktop* desktop = m_view.GetDesktop();
  if (desktop == nullptr || desktop->GetTemplates() == nullptr) return CUITextColor(kMissingColour);
  return CUITemplatesLookup::GetTextColor(id, *desktop->GetTemplates());
}

// The sector gives map units, then the view applies its shown zoom and offset. The result is
// relative to the view's corner, not to the screen.
CUIPoint CStrategicMapSatelliteLayers::ToWindow(const CMatVector3& p) const {
  Logic::BK::CSystemLevelInstance* level = m_view.GetLevel();
  if (level == nullptr) return {};
  return m_view.WorldToWindow(level->GetSector().LevelToMap(p), false, false);
}

// A slot without a texture draws nothing. The image is centred on the point at its source size and
// moved down by lower pixels. The fit test needs view-relative coordinates, so the view's corner
// is added only afterwards.
void CStrategicMapSatelliteLayers::Marker(int slot, const CMatVector3& p, uint32_t colour, float angle,
                                          bool rotated, int lower) {
  const CUIStyleImage& image = m_view.GetImageSlot(slot);
  if (image.texture == nullptr) return;
  const CUIPoint at = ToWindow(p);
  const int w = image.source.right - image.source.left, h = image.source.bottom - image.source.top;
  // The far side is the near side plus the full size, so odd sizes lose no pixel: a width of 15 at
  // x = 100 spans 93 to 108.
  const CUIRect local{int16_t(at.x - w / 2), int16_t(at.y - h / 2 + lower), int16_t(at.x - w / 2 + w),
                      int16_t(at.y - h / 2 + h + lower)};
  if (!StrictlyInside(local, m_view.GetWidth(), m_view.GetHeight())) return;
  const CUIRect r = m_view.GetRect();
  const CUIRect dest{int16_t(r.left + local.left), int16_t(r.top + local.top), int16_t(r.left + local.right),
                     int16_t(r.top + local.bottom)};
  if (rotated)
    m_display.DrawImageRotated(dest, image.texture, image.source, CUITextColor(colour), angle, kMarkerLayer);
  else
    m_display.DrawImageGradient(dest, image.texture, image.source, CUITextColor(colour), 1, kMarkerLayer);
}

void CStrategicMapSatelliteLayers::DrawItemsAndMarkers() {
  Logic::BK::CSystemLevelInstance* level = m_view.GetLevel();
  Game::BK::CSystem* game = m_view.GetGame();
  if (level == nullptr) return;
  const uint32_t states[3] = {Colour(17).first, Colour(16).first, Colour(18).first};
  level->GetCombat().GetPathManager().VisitAreas([&](const CMatVector3& position, uint32_t state) {
    uint32_t colour = states[state < 3 ? state : 0];
    // The absolute weight pulls towards grey on both halves of the sine, so path points pulse
    // twice per cycle, by at most 60 / 255.
    if (m_w1 != 0) colour = Blend(colour, 0xFF8C8C8Cu, std::abs(m_w1));
    Marker(kPathSlot, position, colour, 0.0f, false);
  });
  // Only the mines the player's side knows of: the others stay hidden on the map as in the level.
  std::vector<Logic::BK::CCombatItem*> mines;
  level->GetCombat().GetHumanKnowledge().CollectKnownMines(mines);
  for (Logic::BK::CCombatItem* mine : mines)
    if (mine != nullptr) Marker(kMineSlot, mine->GetPosition(), Blink(Colour(18).first, m_w2), 0.0f, false);
  if (game == nullptr) return;
  // m_bob / 10 lowers a marker by 0 to 5 pixels, a bounce in time with its blink.
  for (const auto& marker : game->GetMarkers())
    if (marker && marker->IsActive())
      Marker(kMarkerSlot, marker->GetPlacement().translation, Blink(Colour(17).first, m_w2), 0.0f, false,
             m_bob / 10);
}

// Joins two forms of a soldier by id: the logic player gives side and body state, the game's
// participant gives position, heading and visibility. Without a shown participant there is no
// marker.
void CStrategicMapSatelliteLayers::DrawCombatants() {
  Logic::BK::CSystemLevelInstance* level = m_view.GetLevel();
  Game::BK::CSystem* game = m_view.GetGame();
  if (level == nullptr || game == nullptr || game->GetCombat() == nullptr) return;
  std::vector<Logic::BK::CPlayer*> players;
  level->GetCombat().GetActivePlayers(players);
  const int32_t held =
      game->GetMouseControl() != nullptr ? game->GetMouseControl()->GetCurrentCharacterId() : -1;
  for (Logic::BK::CPlayer* player : players) {
    Game::BK::CPlayer* shown = game->GetCombat()->FindParticipant(player->GetId());
    if (shown == nullptr || !shown->IsShown()) continue;
    const int side = player->GetSide();
    int look = 0;
    uint32_t colour = 0;
    // Tested before the sides, so the held soldier keeps its own look and fast blink whatever its
    // side.
    if (player->GetId() == held) {
      look = 1;
      colour = Blink(Colour(16).first, m_w2);
    } else if (side == 0 || side == 1) {
      colour = Blink(Colour(side == 0 ? 17 : 20).first, m_w1);
    } else if (side == 5) {
      look = 3;
      colour = Blink(Colour(34).first, m_w1);
    } else {
      look = 2;
      colour = Colour(18).first;
      if (player->GetBodyState() != 1) colour = Blink(colour, m_w2);
    }
    // The map itself may be turned, so the view's rotation is taken off the heading to keep the
    // picture pointing the right way on it.
    Marker(kSoldierSlot + 2 * look, shown->GetPosition(), colour, shown->GetHeading() - m_view.GetRotation(),
           true);
  }
}

void CStrategicMapSatelliteLayers::DrawViewCone() {
  Logic::BK::CSystemLevelInstance* level = m_view.GetLevel();
  Game::BK::CSystem* game = m_view.GetGame();
  if (level == nullptr || game == nullptr || game->GetMainView() == nullptr) return;
  CMatVector3 corners[8];
  std::copy(std::begin(game->GetMainView()->GetFrustum().corners),
            std::end(game->GetMainView()->GetFrustum().corners), corners);
  // The far top corners (5 and 6) lie near the horizon: pulled a fifth towards the far bottom ones.
  corners[5] = corners[5] + (corners[4] - corners[5]) * 0.2f;
  corners[6] = corners[6] + (corners[7] - corners[6]) * 0.2f;
  CUIPoint points[8];
  for (int i = 0; i < 8; ++i) points[i] = ToWindow(corners[i]);
  const int alpha = 100 + int(std::lround((0.5f + 0.5f * std::sin(10.0f * m_view.GetTime() + 0.5f)) * 20.0f));
  const uint32_t colour = uint32_t(alpha) << 24 | 0x00FFFFFFu;
  const CUIRect r = m_view.GetRect();
  const int pairs[3][2] = {{0, 5}, {3, 6}, {0, 3}};
  for (const auto& pair : pairs) {
    const CUIPoint a = points[pair[0]], b = points[pair[1]];
    if (!TouchesView(a, b, m_view.GetWidth(), m_view.GetHeight())) continue;
    // Drawn cut to the view: the far corners lie well beyond the minimap.
    CMatVector2 from{float(a.x), float(a.y)}, to{float(b.x), float(b.y)};
    // The last pixel is width - 1, while TouchesView accepts width itself. A line running along x
    // = width therefore passes the first test and is turned away by the clip, which is why its
    // result is checked too.
    const CMatRect inside(0.0f, 0.0f, float(m_view.GetWidth() - 1), float(m_view.GetHeight() - 1));
    if (ClipLineToRect(inside, from, to) != 1) continue;
    const CUILineVertex start{int16_t(std::lround(from.x)), int16_t(std::lround(from.y)), colour};
    const CUILineVertex end{int16_t(std::lround(to.x)), int16_t(std::lround(to.y)), colour};
    m_display.DrawLine(start, end, CUIPoint{r.left, r.top}, kMarkerLayer);
  }
}

// The right button needs a mouse control, a squad manager and a current squad, and does nothing if
// one is absent.
void CStrategicMapSatelliteLayers::OrderFromMap(CStrategicMapSatellite& view, const CMatVector2& point,
                                                bool left) {
  Logic::BK::CSystemLevelInstance* level = view.GetLevel();
  Game::BK::CSystem* game = view.GetGame();
  if (level == nullptr || game == nullptr) return;
  // The sector's level point of the map point, on the ground the level's sector gives.
  const CMatVector3 target = level->GetSector().MapToLevel(point);
  if (left) {
    // Focusing raises the distance to the close view and forgets a followed soldier.
    game->GetCameraController().Focus(target, -1);
    return;
  }
  Game::BK::CPlayerControlMouse* mouse = game->GetMouseControl();
  if (mouse == nullptr || mouse->GetSquadManager() == nullptr || mouse->GetCurrentSquad() == nullptr) return;
  // The voice answers only when the order call reports success; otherwise the click stays silent.
  if (mouse->GetSquadManager()->OrderGroupMove(mouse->GetCurrentSquad()->selection, target, false))
    mouse->PlayVoice(8);
}

}  // namespace Client::Interface
