/*
 * Sets up a satellite map view for the current level in one of two ways: the campaign's world map
 * tiles around the level, or one picture laid over the level's bounds. Both paths store the
 * bounds, then give the view its bounds, zoom limits and zoom in that order. The view is created
 * in the constructor and used without null checks afterwards, while the frame is optional.
 */
#include "game/client/interface/combat/CMiniMap.h"

#include <algorithm>

#include "engine/ui/CUIWindowImageView.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/client/interface/strategicmap/CStrategicMapSatellite.h"
#include "game/game/tactical/CSystem.h"
#include "game/logic/level/CLevel.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/tactical/CLevelSector.h"

namespace Client::Interface {

namespace {

constexpr uint32_t kFrameColour = 0xFF808080u;
constexpr uint8_t kFrameLayer = 15;

}  // namespace

SLevelBounds LevelMapBounds(const Logic::CLevel& level, const Logic::BK::CLevelSector& sector) {
  // The mapping may swap or reverse axes, so the corners are sorted again: (10, 40) and (30, 20)
  // become left 10, top 20, right 30, bottom 40.
  const CMatVector2 a = sector.LevelToMap(level.GetBoundsMin()), b = sector.LevelToMap(level.GetBoundsMax());
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

CMiniMap::CMiniMap(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, 0), m_desktop(desktop), m_game(game) {
  m_view = new CStrategicMapSatellite(desktop, rect, game, CStrategicMapSatellite::kMiniMapFlags);
  AddChild(m_view);
  const CUIStyleImage* frame = desktop != nullptr && desktop->GetTemplates() != nullptr
                                   ? CUITemplatesLookup::GetImage(kFrameImage, *desktop->GetTemplates())
                                   : nullptr;
  if (frame != nullptr) {
    m_frame = new CUIWindowImageView(rect, desktop->GetStyleByName("hud_small"));
    m_frame->m_image = frame->texture;
    m_frame->SetImageRect(frame->source);
    m_frame->m_layer = kFrameLayer;
    m_frame->m_imageColour = CUITextColor(0, kFrameColour, kFrameColour);
    AddChild(m_frame);
  }
}

CMiniMap::~CMiniMap() = default;

int CMiniMap::Campaign() const {
  // A missing game, rules or world counts as campaign 0.
  Logic::BK::CSystem* rules = m_game != nullptr ? m_game->GetRules() : nullptr;
  Logic::BK::CWorld* world = rules != nullptr ? rules->GetWorld() : nullptr;
  return world != nullptr && world->mode == 1 ? 1 : 0;
}

float CMiniMap::WorldMapSide() const { return Campaign() == 1 ? 1503.0f : 2880.0f; }

void CMiniMap::ShowLevelOnWorldMap(const SLevelBounds& b) {
  m_bounds = b;
  // An empty picture name marks the world map view; ShowLevelMap fills it.
  m_picture.clear();
  ++m_projections;
  // Drops a level picture set earlier before the tiles take over.
  m_view->ReleaseMapTexture();
  m_view->LoadTiles(Campaign());
  const float side = WorldMapSide();
  // Whole map, level extent, level centre: bounds from (100, 200) to (140, 260) give 40 by 60
  // around (120, 230).
  m_view->SetBounds({side, side}, {b.right - b.left, b.bottom - b.top},
                    {(b.left + b.right) * 0.5f, (b.top + b.bottom) * 0.5f});
  m_view->SetZoomLimits(kWorldZoomMin, kWorldZoomMax);
  m_view->SetZoom(kWorldZoomMin);
}

void CMiniMap::ShowLevelMap(const SLevelBounds& b, const std::string& picture) {
  m_bounds = b;
  m_picture = picture;
  ++m_projections;
  const CMatVector2 extent{b.right - b.left, b.bottom - b.top};
  // The picture covers just the level, so map size and extent are the same here.
  m_view->SetBounds(extent, extent, {(b.left + b.right) * 0.5f, (b.top + b.bottom) * 0.5f});
  // Scales the zoom with the level's share of the world map: a width of 57.6 on a side of 2880
  // gives z = 1, hence limits of 0.5 and 1.201. The added 0.001 keeps the upper limit above the
  // lower one even for a width of 0.
  const float z = extent.x * 50.0f / WorldMapSide();
  m_view->SetZoomLimits(z * 0.5f, z * 1.2f + 0.001f);
  m_view->SetZoom(z * 0.5f);
  m_view->SetMapTexture(picture.c_str());
}

void CMiniMap::RenderOffscreen() {
  // A hidden map skips the off-screen pass.
  if (IsVisible()) m_view->RenderOffscreen();
}

void CMiniMap::SetAlternativeTint(bool on) {
  m_alternativeTint = on;
  m_view->SetBluishTint(on);
}

}  // namespace Client::Interface
