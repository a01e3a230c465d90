/*
 * Draws the strategic map as a window that pans and zooms, and turns the pointer into map
 * positions, hints and squad orders. SetCentre, SetZoom and Pan move only a target; Draw paints
 * with a separate shown centre and zoom and then eases them towards it, so input and picture meet
 * only in that shared state. Update refreshes the objects, handles pointer and camera, and plans
 * the hovered route last. In render-target mode RenderOffscreen paints the map into a square
 * picture, which Draw crops into the window. ComputeOffset and WorldToWindow hold the mapping that
 * painting and pointer code must agree on.
 */
#include "game/client/interface/strategicmap/CStrategicMapSatellite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "code_shared/base/CMatMatrix22.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspTexture.h"
#include "engine/display/CDspView.h"
#include "engine/input/CCntrlMain.h"
#include "engine/physics/navigation/CNavMesh.h"
#include "engine/physics/navigation/NavigationFunctions.h"
#include "engine/ui/CUIControls.h"
#include "engine/ui/CUIDisplay.h"
#include "engine/ui/CUIDisplayQuad3DElement.h"
#include "engine/ui/CUITemplates.h"
#include "engine/ui/CUIWindowTextView.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/CUITemplatesLookup.h"
#include "game/client/interface/strategicmap/CStrategicMapObjectLayer.h"
#include "game/client/interface/strategicmap/CStrategicMapObjectWindow.h"
#include "game/client/interface/strategicmap/CStrategicMapPathPreview.h"
#include "game/client/interface/strategicmap/CStrategicMapSatelliteLayers.h"
#include "game/game/CCursor.h"
#include "game/game/tactical/CCameraController.h"
#include "game/game/tactical/CStrategicFogOfWar.h"
#include "game/game/tactical/CSystem.h"
#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/strategic/CSystem.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectCombat.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldObjectSquad.h"
#include "game/logic/tactical/CLevelSector.h"
#include "game/logic/tactical/CSystemLevelInstance.h"

namespace Client::Interface {

namespace {

// Template image ids by slot; the constructor copies each image found into the same slot of
// m_images, so the order matters and entries may repeat.
constexpr int32_t kSlotImages[CStrategicMapSatellite::kImageSlots] = {
    50,  133, 52,  134, 54,  136, 57,  137, 420, 420, 419, 419, 422,
    422, 421, 421, 424, 424, 459, 459, 368, 349, 81,  90,  411};
// Index of the last entry of kSlotImages; it must move along if entries are put in before it.
constexpr int kBattleSlot = 24;
constexpr float kPi = 3.14159265f;
// Counter indices of the modifier keys and the middle button.
constexpr int kRightCtrl = 72, kLeftCtrl = 73, kRightAlt = 74, kLeftAlt = 75, kRightShift = 76,
              kLeftShift = 77;
constexpr int kMouseMiddle = 104;
// Navigation: the strategic screens' movement class and a squad's planning filters.
constexpr int kWorldMeshClass = 6;
constexpr int32_t kTerrainTexts = 500;               // main text of area code 0..
constexpr int32_t kPlanText = 95, kAppendText = 96;  // help texts
constexpr int32_t kLocationNameTextBase = 220;
constexpr uint32_t kOneTexel = 1;

// Keeps the low byte, so a channel wraps instead of saturating: 256 becomes 0 and -51 becomes 205.
// DrawCursorCross passes negative values and gets its red channel this way.
uint8_t Wrap(int value) { return uint8_t(value & 0xFF); }
uint32_t Argb(int a, int r, int g, int b) {
  return uint32_t(Wrap(a)) << 24 | uint32_t(Wrap(r)) << 16 | uint32_t(Wrap(g)) << 8 | uint32_t(Wrap(b));
}

}  // namespace

// 125 minutes gives " (2h 05m)": the precision in the format pads the minutes with a zero. The
// leading blank lets HoverWorld append the result straight to a help text. The output is plain
// ASCII, so widening it char by char is enough.
std::u16string CStrategicMapSatellite::TravelTimeText(int32_t minutes) {
  char text[40];
  std::snprintf(text, sizeof text, " (%dh %2.2dm)", minutes / 60, minutes % 60);
  return std::u16string(text, text + std::strlen(text));
}

// Variant 1 selects the "ao_" set and any other value the plain one, so the prefix index cannot
// leave the table. Variant 1, column 2, row 3 gives "ao_wmap2_3.dds".
std::string CStrategicMapSatellite::TileName(int variant, int column, int row) {
  static const char* const kPrefixes[2] = {"", "ao_"};
  char name[128];
  std::snprintf(name, sizeof name, "%swmap%d_%d.dds", kPrefixes[variant == 1 ? 1 : 0], column, row);
  return name;
}

CStrategicMapSatellite::CStrategicMapSatellite(CDesktop* desktop, const CUIRect& rect,
                                               Game::BK::CSystem* game, uint32_t flags)
    : CUIWindow(rect.left, rect.top, rect.right, rect.bottom, 0),
      m_desktop(desktop),
      m_game(game),
      m_viewFlags(flags),
      m_glitch(desktop) {
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  // Side in pixels of the square map image at zoom 1. A render target takes the longer side of the
  // window so that the square covers it; otherwise the image is as high as the window, and
  // ComputeOffset makes up for a different width.
  m_size = float((flags & kRenderTarget) ? std::max(w, h) : h);
  m_objects = std::make_unique<CStrategicMapObjectLayer>(uint8_t(kLayer + 8), desktop, rect, this);
  m_hoverPreview = new CStrategicMapPathPreview(desktop, CUIPoint{rect.left, rect.top}, uint8_t(kLayer + 8));
  m_hoverPreview->SetAlpha(0.7f, true);
  m_hoverPreview->Show(false);
  AddChild(m_hoverPreview);
  // A slot whose image is missing keeps its default value, which is why DrawBattles tests the
  // texture before using it.
  if (desktop != nullptr && desktop->GetTemplates() != nullptr)
    for (int i = 0; i < kImageSlots; ++i)
      if (const CUIStyleImage* image = CUITemplatesLookup::GetImage(kSlotImages[i], *desktop->GetTemplates()))
        m_images[size_t(i)] = *image;
  m_glitch.m_area = rect;
  m_glitch.m_intensity = 0.75f;
  m_glitch.m_barCount = 5;
  m_glitch.m_enabled = true;
  CUIStyle* style = desktop != nullptr ? desktop->GetStyleByName("hud_small") : nullptr;
  m_selectionText = new CUIWindowTextView(CUIRect{int16_t(rect.left + 50), int16_t(rect.bottom - 30),
                                                  int16_t(rect.left + 250), int16_t(rect.bottom - 10)},
                                          style, u"");
  m_selectionText->m_horizontal = 0;
  m_selectionText->m_layer = uint8_t(kLayer + 1);
  m_selectionText->Show(false);
  AddChild(m_selectionText);
}

CStrategicMapSatellite::~CStrategicMapSatellite() {
  // The view is released by hand, while the other target objects are smart pointers. This body
  // runs before the members are destroyed, so the view goes before the texture it was created on.
  if (m_targetView != nullptr) m_targetView->Release();
}

Logic::BK::CWorld* CStrategicMapSatellite::GetWorld() const {
  // A world set on the view itself wins over the running game's, so the map can show a world
  // without a game.
  if (m_world != nullptr) return m_world;
  Logic::BK::CSystem* rules = m_game != nullptr ? m_game->GetRules() : nullptr;
  return rules != nullptr ? rules->GetWorld() : nullptr;
}

Logic::BK::CSystemLevelInstance* CStrategicMapSatellite::GetLevel() const {
  Logic::BK::CSystem* rules = m_game != nullptr ? m_game->GetRules() : nullptr;
  return rules != nullptr ? rules->GetLevelInstance() : nullptr;
}

// ---- geometry

void CStrategicMapSatellite::SetBounds(const CMatVector2& mapSize, const CMatVector2& areaExtent,
                                       const CMatVector2& boundsCentre) {
  m_mapSize = mapSize;
  m_areaExtent = areaExtent;
  m_boundsCentre = boundsCentre;
  // The target centre is set again because the new bounds may exclude it, and its offset depends
  // on the map size.
  SetCentre(m_targetCentre);
}

void CStrategicMapSatellite::SetZoomLimits(float minimum, float maximum) {
  m_minZoom = minimum;
  m_maxZoom = maximum;
  // A zoom asked for under the old limits must obey the new ones too.
  m_targetZoom = std::clamp(m_targetZoom, m_minZoom, std::max(m_minZoom, m_maxZoom));
}

void CStrategicMapSatellite::SetZoom(float zoom) {
  // The upper limit is raised to at least the lower one, since std::clamp is undefined when its
  // limits are crossed. With limits 2 and 1 the zoom is simply 2.
  m_targetZoom = std::clamp(zoom, m_minZoom, std::max(m_minZoom, m_maxZoom));
  // The offset contains a term divided by the zoom, so it has to be computed again even though the
  // centre stays.
  SetCentre(m_targetCentre);
}

CMatVector2 CStrategicMapSatellite::ClampCentre(const CMatVector2& p) const {
  // The centre may lie up to one whole map size from the middle of the bounds on either side, not
  // half of one, so the view can be moved past the map's edge.
  return {std::clamp(p.x, m_boundsCentre.x - m_mapSize.x, m_boundsCentre.x + m_mapSize.x),
          std::clamp(p.y, m_boundsCentre.y - m_mapSize.y, m_boundsCentre.y + m_mapSize.y)};
}

void CStrategicMapSatellite::SetCentre(const CMatVector2& centre) {
  // Only the target moves here. The shown values follow in Ease, or at once in SnapToTarget.
  m_targetCentre = ClampCentre(centre);
  m_targetOffset = ComputeOffset(m_targetCentre, m_targetZoom);
}

void CStrategicMapSatellite::Pan(const CMatVector2& delta) { SetCentre(m_targetCentre + delta); }

// Gives the shift, in fractions of the map, that WorldToWindow adds before it multiplies by the
// zoom. Zero sizes and zoom are replaced by 1 so that a view without bounds still divides by
// something. Example without a target: a window 400 wide with an image side of 300, zoom 1 and the
// centre in the map's middle gives 0.1667 for x, which is 50 pixels; added to the image's middle
// at 150 it puts the centre at 200, half the window.
CMatVector2 CStrategicMapSatellite::ComputeOffset(const CMatVector2& centre, float zoom) const {
  const CMatVector2 c = ClampCentre(centre);
  const float viewWidth = float(GetWidth());
  const float imageSide = m_size > 0.0f ? m_size : 1.0f;
  const float mapX = m_mapSize.x != 0.0f ? m_mapSize.x : 1.0f,
              mapY = m_mapSize.y != 0.0f ? m_mapSize.y : 1.0f;
  const float z = zoom != 0.0f ? zoom : 1.0f;
  // Only x carries the width term: the image is as high as the view and may be wider or narrower.
  return {0.5f - c.x / mapX - (1.0f - viewWidth / imageSide) * 0.5f / z, 0.5f - c.y / mapY};
}

// Maps a map position to pixels relative to the window's corner, using the shown zoom and offset,
// so marks match the picture of the current frame and not the target. noRotation leaves out the
// turn for callers that draw upright quads or turn the corners themselves; noCentring gives pixels
// of the square target instead of the window.
CUIPoint CStrategicMapSatellite::WorldToWindow(const CMatVector2& p, bool noRotation, bool noCentring) const {
  const float a = noRotation ? 0.0f : m_rotation;
  float fx = 0.0f, fy = 0.0f;
  if ((m_viewFlags & kRenderTarget) && !noCentring) {
    // Half of what the square target sticks out beyond the window on each axis. It is rounded to
    // whole pixels so that the shift does not blur or jitter the marks.
    fx = std::round((m_size - float(GetWidth())) * 0.5f);
    fy = std::round((m_size - float(GetHeight())) * 0.5f);
  }
  const float side = m_size > 0.0f ? m_size : 1.0f;
  const CMatVector2 n{p.x / m_mapSize.x - 0.5f, p.y / m_mapSize.y - 0.5f};
  const CMatVector2 pivot{0.5f + fx / side, 0.5f + fy / side};
  CMatVector2 q = (m_shownOffset + n) * m_shownZoom + pivot;
  // The turn is about the pivot and by the negative rotation. With a rotation of a quarter circle,
  // a point 100 pixels right of the pivot lands 100 pixels above it. TargetQuad uses the same
  // formula, and the two must stay alike or the marks leave the map.
  if (a != 0.0f) {
    const float c = std::cos(-a), s = std::sin(-a);
    const CMatVector2 d = q - pivot;
    q = CMatVector2{d.x * c - d.y * s, d.x * s + d.y * c} + pivot;
  }
  // The pivot was moved out by f and 2f is taken off here, a net shift of -f. For a target side of
  // 400 and a window height of 300, f is 50, and the middle comes to 250 - 100 = 150, half the
  // window's height.
  return {int16_t(std::lround(side * q.x - 2.0f * fx)), int16_t(std::lround(side * q.y - 2.0f * fy))};
}

void CStrategicMapSatellite::SnapToTarget() {
  // Takes over the target without easing, for a view that should open in place instead of gliding
  // there.
  m_shownZoom = m_targetZoom;
  m_shownCentre = m_targetCentre;
  m_shownOffset = ComputeOffset(m_shownCentre, m_shownZoom);
}

void CStrategicMapSatellite::Ease() {
  // Closes a share of the remaining distance each frame: at 0.02 seconds 14% for the zoom and 24%
  // for the centre. The clamp to 1 keeps a long frame from overshooting; from about 0.14 seconds
  // the zoom lands on its target at once.
  m_shownZoom += std::clamp(m_frameSeconds * 7.0f, 0.0f, 1.0f) * (m_targetZoom - m_shownZoom);
  m_shownCentre =
      m_shownCentre + (m_targetCentre - m_shownCentre) * std::clamp(m_frameSeconds * 12.0f, 0.0f, 1.0f);
  // Computed from the eased centre and zoom instead of being eased itself, so the offset always
  // fits the zoom it is used with.
  m_shownOffset = ComputeOffset(m_shownCentre, m_shownZoom);
}

// ---- pictures

void CStrategicMapSatellite::LoadTiles(int variant) {
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 4; ++row) {
      // Tiles are stored column by column, so column 2, row 3 is index 11. DrawTiles and
      // RenderMapImage read them with the same formula.
      std::unique_ptr<CDspTexture>& tile = m_tiles[size_t(column * 4 + row)];
      // The old tile is let go before its successor is loaded, so the two are not held at the same
      // time.
      tile.reset();
      tile = std::make_unique<CDspStdTexture>(TileName(variant, column, row).c_str(), 0, 0, 26);
    }
}

void CStrategicMapSatellite::SetMapTexture(const char* fileName) {
  // A null or empty name ends here with no picture, and Draw goes back to the tiles.
  m_mapTexture.reset();
  if (fileName != nullptr && *fileName != '\0')
    m_mapTexture = std::make_unique<CDspStdTexture>(fileName, 0, 0, 26);
}

void CStrategicMapSatellite::ReleaseMapTexture() { m_mapTexture.reset(); }

uint32_t CStrategicMapSatellite::GetTint() const {
  // Pulses between 20 and 30 about every 3.1 seconds. With the largest base of 220 the channels
  // reach 250, so they stay clear of the wrap in Argb.
  const int f = 20 + int(std::lround(10.0f * (std::sin(2.0f * m_time) * 0.5f + 0.5f)));
  if (m_viewFlags & kBluishTint) return Argb(255, 50 + f, 80 + f, 180 + f);
  return Argb(255, 220 + f, 220 + f, 220 + f);
}

// ---- selection

void CStrategicMapSatellite::ClearSelection() {
  // The three parts of a selection, the object, its name line and the marked window, are cleared
  // together so that none of them outlives the others.
  m_selected = nullptr;
  m_selectionText->Show(false);
  m_objects->SetSelected(-1);
}

bool CStrategicMapSatellite::SelectObject(int index) {
  // Clearing comes first, so an index without a window leaves nothing selected instead of the
  // previous object.
  ClearSelection();
  CStrategicMapObjectWindow* window = m_objects->SetSelected(index);
  if (window == nullptr) return false;
  if (Logic::BK::CWorld* world = GetWorld())
    m_selected = world->FindWorldObject(window->GetKind(), window->GetId());
  // Only objects of kind 0 have a name line; their id is the offset into the main texts. For other
  // kinds the line stays hidden by ClearSelection.
  if (window->GetKind() == 0 && m_desktop != nullptr) {
    m_selectionText->m_text = m_desktop->GetText(0, kLocationNameTextBase + window->GetId());
    m_selectionText->Show(true);
  }
  return true;
}

int CStrategicMapSatellite::SelectSquad(int32_t squadId) {
  // The window is looked up before anything changes, so a squad that is not on the map returns -1
  // and leaves the current selection alone.
  const int index = m_objects->FindOwnSquad(squadId);
  if (index < 0) return -1;
  SelectObject(index);
  return index;
}

Logic::BK::CWorldObject* CStrategicMapSatellite::GetObject(int index) const {
  CStrategicMapObjectWindow* window = m_objects->GetWindow(index);
  Logic::BK::CWorld* world = GetWorld();
  // Windows marked free stand for no object, and their kind and id must not be looked up. The
  // object is searched for in the world on each call and is null once the world no longer finds
  // it.
  if (window == nullptr || world == nullptr || window->GetState() == CStrategicMapObjectWindow::kFree)
    return nullptr;
  return world->FindWorldObject(window->GetKind(), window->GetId());
}

// ---- input

void CStrategicMapSatellite::SetCursor(int shape, bool drag) {
  (void)drag;
  // HandleMouse calls this on every update; the comparison passes only real changes on to the
  // desktop's cursor.
  if (shape == m_cursorShape && drag == m_cursorDrag) return;
  m_cursorShape = shape;
  m_cursorDrag = drag;
  if (m_desktop != nullptr && m_desktop->GetCursor() != nullptr) m_desktop->GetCursor()->SetShape(shape);
}

bool CStrategicMapSatellite::Update(CUIControls& input, float seconds) {
  m_frameSeconds = seconds;
  // Append mode lasts as long as shift is held, whereas the route mode below flips once per press
  // of alt, on the update where the counter is exactly 1. Both are set before HoverWorld plans
  // with them.
  m_appendMode = (input.GetCounter(kLeftShift) > 0 || input.GetCounter(kRightShift) > 0) ? 1 : 0;
  if (input.GetCounter(kLeftAlt) == 1 || input.GetCounter(kRightAlt) == 1) m_routeMode = m_routeMode ? 0 : 1;

  // Hidden on every update and shown again only if HoverWorld finds a route, so no old route stays
  // behind when the pointer leaves or the selection changes.
  m_hoverPreview->Show(false);
  // The object windows are brought in line with the world before the base update.
  if (m_viewFlags & (kRefreshObjects | kBattles)) m_objects->Rebuild(GetWorld());

  const bool result = CUIWindow::Update(input, seconds);
  const bool over = (m_flags & kUIHover) != 0;
  m_time += seconds;
  if ((m_viewFlags & kNoGlitch) == 0) {
    m_glitch.m_enabled = (m_viewFlags & kNoGlitchSpawn) == 0;
    // The effect is updated in the window's own coordinates, while Draw gives it the screen
    // rectangle before painting.
    m_glitch.Update(seconds, CUIRect{0, 0, int16_t(GetWidth()), int16_t(GetHeight())});
  }
  if (over && (m_flags & kUIHoverInside) == 0) {
    HandleMouse(input);
  } else if (over) {
    // Over a map object the view leaves the mouse to it, but keeps the pointer's place: a drag that
    // passes over an object does not jump when it comes off it.
    m_lastCursor = input.m_cursor;
  }
  // Forgetting the position makes the first movement after the pointer comes back zero, so the map
  // does not jump by the distance covered outside.
  if (!over) m_haveCursor = false;

  if ((m_viewFlags & kFollowCamera) && GetLevel() != nullptr) {
    FollowCamera();
  } else {
    // A view that does not follow the camera, or has no level, is shown unturned; a rotation left
    // from before is dropped.
    m_rotation = 0.0f;
  }
  if ((m_viewFlags & kLevelClicks) && over && (m_flags & kUIHoverInside) == 0 && GetLevel() != nullptr)
    HandleLevelClicks(input);
  // Follows the mouse and camera steps, so it sees the rotation set in this update.
  if (m_viewFlags & (kRefreshObjects | kBattles)) m_objects->UpdateHitBoxes(*this);
  // Runs last because it plans towards m_hovered, which HandleMouse or HandleLevelClicks may just
  // have changed.
  if (over) HoverWorld(input);
  return result;
}

void CStrategicMapSatellite::HandleMouse(CUIControls& input) {
  const CUIPoint cursor = input.m_cursor;
  const CMatVector2 movement =
      m_haveCursor ? CMatVector2{float(cursor.x - m_lastCursor.x), float(cursor.y - m_lastCursor.y)}
                   : CMatVector2{};
  m_lastCursor = cursor;
  m_haveCursor = true;
  const int32_t left = input.GetCounter(CUIControls::kMouseLeft);
  const bool zoomKeys = input.GetCounter(kMouseMiddle) > 0 || input.GetCounter(kLeftCtrl) > 0 ||
                        input.GetCounter(kRightCtrl) > 0;
  // A zoom drag that has begun keeps control even if the left button is then pressed; a pan can
  // start only after it has ended.
  if (left <= 0 || m_zoomDrag) {
    m_panDrag = false;
    if (zoomKeys) {
      // The update that starts the drag only sets the flag, so the pointer's movement before it
      // does not count. The step grows with the shown zoom, which makes equal hand movement change
      // the zoom by an equal proportion.
      if (m_zoomDrag) SetZoom(m_targetZoom + m_shownZoom * kDragZoomStep * movement.y);
      m_zoomDrag = true;
      SetCursor(kCursorZoom, true);
    } else {
      m_zoomDrag = false;
      SetCursor(kCursorMap, false);
    }
  } else if (m_panDrag) {
    // Dividing by the root of the zoom is a middle way: at four times the zoom a drag covers half
    // the map units, though the map then looks four times as large. The lower bound keeps the root
    // off zero. Both axes use the map's width, so a diagonal drag keeps its direction.
    const float k = m_mapSize.x * kPanSpeed / std::sqrt(std::max(m_shownZoom, 1e-6f));
    Pan(movement * k);
    SetCursor(kCursorPan, true);
  } else {
    // The start point is fixed on the press, and the distance is measured from there, so slow
    // movement adds up to a pan as well as fast movement does.
    if (left == 1) m_dragStart = cursor;
    const float dx = float(cursor.x - m_dragStart.x), dy = float(cursor.y - m_dragStart.y);
    // Panning begins on the update after the threshold is passed, without making up for the
    // distance already moved. Views whose clicks give orders in the level never pan by dragging.
    if (std::sqrt(dx * dx + dy * dy) > float(kPanThreshold) && (m_viewFlags & kLevelClicks) == 0)
      m_panDrag = true;
    SetCursor(m_panDrag ? kCursorPan : kCursorMap, m_panDrag);
  }
  const int32_t wheel = input.m_device != nullptr ? input.m_device->m_wheelSteps : 0;
  // Steps are added to the target, not the shown zoom, so several quick turns of the wheel add up
  // while the view is still easing. This works whatever the buttons are doing.
  if (wheel != 0) SetZoom(m_targetZoom + m_shownZoom * kWheelZoomStep * float(wheel));

  const float side = m_size > 0.0f ? m_size : 1.0f;
  const CMatVector2 local{float(cursor.x - m_left) / side, float(cursor.y - m_top) / side};
  // Reverses WorldToWindow for an unturned view without the target's centring. Example: side 300,
  // zoom 2, offset 0 and a map 6000 wide; pixel 225 is 0.75 of the side, 0.25 / 2 + 0.5 is 0.625,
  // so the map position is 3750.
  m_hovered = MultiplyVector2(
      (local - CMatVector2{0.5f, 0.5f}) * (1.0f / m_shownZoom) - m_shownOffset + CMatVector2{0.5f, 0.5f},
      m_mapSize);
}

void CStrategicMapSatellite::FollowCamera() {
  Logic::BK::CSystemLevelInstance* level = GetLevel();
  if (level == nullptr || m_game == nullptr) return;
  const CCamTarget& camera = m_game->GetCameraController().GetViewCamera();
  // Set on every update, so the camera's place overrides a pan made in the same update. The zoom
  // stays with the player.
  SetCentre(level->GetSector().LevelToMap(camera.target));
  // The map turns with the camera only where it is drawn through its square target.
  m_rotation = (m_viewFlags & kRenderTarget) && m_target ? camera.yaw : 0.0f;
}

void CStrategicMapSatellite::HandleLevelClicks(CUIControls& input) {
  const bool leftClick = input.GetCounter(CUIControls::kMouseLeft) == 1;
  const bool rightClick = input.GetCounter(CUIControls::kMouseRight) == 1;
  // Without a fresh click m_hovered is left as HandleMouse set it. If both buttons are pressed in
  // one update, the order is given as a left click.
  if (!leftClick && !rightClick) return;
  // Turns by the positive rotation and thereby undoes the negative one with which the map was
  // drawn.
  const float c = std::cos(m_rotation), s = std::sin(m_rotation);
  const CMatVector2 d{float(input.m_cursor.x - (m_left + m_right) / 2),
                      float(input.m_cursor.y - (m_top + m_bottom) / 2)};
  const CMatVector2 turned{d.x * c - d.y * s, d.x * s + d.y * c};
  // Measured from the window's middle, where the centre lies. With an image side of 300, zoom 2
  // and a map 6000 wide, 30 pixels to the right are 30 / 600 * 6000 = 300 map units. The result
  // replaces the unturned position for the rest of this update.
  m_hovered = m_targetCentre + MultiplyVector2(turned * (1.0f / (m_shownZoom * m_size)), m_mapSize);
  CStrategicMapSatelliteLayers::OrderFromMap(*this, m_hovered, leftClick);
}

void CStrategicMapSatellite::HoverWorld(CUIControls& input) {
  Logic::BK::CWorld* world = GetWorld();
  if (world == nullptr || m_desktop == nullptr) return;
  // Over an object's window the route is still previewed, but the hint is left as it is and no
  // order is given, since the click belongs to that window.
  const bool quiet = (m_flags & kUIHoverInside) != 0;
  // Stays 0 without a navigation mesh or a polygon near the pointer, which selects the first
  // terrain text and keeps the planning hint away.
  int32_t area = 0;
  if (Navigation::CNavMesh* mesh = world->GetWorldMap().GetNavMesh()) {
    // The map's y is the mesh's z; height plays no part here.
    CMatVector3 p(m_hovered.x, 0.0f, m_hovered.y);
    uint32_t polygon = 0;
    if (Navigation::FindNearestPoint(0, *mesh, p, polygon, kWorldMeshClass))
      area = mesh->GetPolyArea(polygon);
  }
  if (!quiet) m_toolTip = m_desktop->GetText(0, kTerrainTexts + area);
  auto* squad = dynamic_cast<Logic::BK::CWorldObjectSquad*>(m_selected);
  // The object must be a squad both by class and by kind, so the code below can use it as one.
  if (squad == nullptr || m_selected->kind != 2) return;
  std::vector<CMatVector2> route;
  const bool planned = squad->FindPath(route, m_hovered, m_routeMode == 1 ? 1 : 0, m_appendMode != 0);
  if (planned && !route.empty()) {
    m_hoverPreview->SetPoints(route);
    m_hoverPreview->Layout(*this);
    m_hoverPreview->Show(true);
    // A right click commits the very route that is being previewed. Views that follow the camera
    // are left out here.
    if ((m_viewFlags & kFollowCamera) == 0 && !quiet && input.GetCounter(CUIControls::kMouseRight) == 1)
      squad->AppendRouteSegment(route, m_appendMode != 0);
  }
  if (!quiet && area != 0) {
    // Replaces the terrain text set above. The travel time is added only if a route was found, so
    // an unreachable place shows the bare hint.
    m_toolTip = m_desktop->GetText(1, m_appendMode ? kAppendText : kPlanText);
    if (planned && !route.empty()) m_toolTip += TravelTimeText(squad->GetTravelMinutes(route));
  }
}

// ---- drawing

void CStrategicMapSatellite::QueueQuad(CDspTexture* texture, float x0, float y0, float x1, float y1, float u0,
                                       float v0, float u1, float v1, uint32_t colour, uint8_t layer) const {
  // Empty and reversed quads are dropped. Written as negated comparisons, the tests also reject
  // NaN, which a plain x1 <= x0 would let through.
  if (m_desktop == nullptr || m_desktop->GetQuadElement() == nullptr || !(x1 > x0) || !(y1 > y0)) return;
  const float w = float(GetWidth()), h = float(GetHeight());
  // Cuts the quad to the window, because tiles usually stick out of it. A tile from -64 to 192
  // with 256 texels is drawn from 0 and starts at texel 64, a quarter of its width.
  const float cx0 = std::max(x0, 0.0f), cy0 = std::max(y0, 0.0f), cx1 = std::min(x1, w),
              cy1 = std::min(y1, h);
  if (!(cx1 > cx0) || !(cy1 > cy0)) return;
  // The texels are cut in proportion, so a cropped tile keeps its scale.
  auto cut = [](float a, float b, float f) { return int16_t(std::lround(a + (b - a) * f)); };
  const CUIRect texels{cut(u0, u1, (cx0 - x0) / (x1 - x0)), cut(v0, v1, (cy0 - y0) / (y1 - y0)),
                       cut(u0, u1, (cx1 - x0) / (x1 - x0)), cut(v0, v1, (cy1 - y0) / (y1 - y0))};
  // Screen quads are placed in fractions of the desktop's size; the minimum of 1 avoids dividing
  // by zero.
  const float dw = float(std::max(1, m_desktop->GetWidth())), dh = float(std::max(1, m_desktop->GetHeight()));
  const CUIFloatRect position{(float(m_left) + cx0) / dw, (float(m_top) + cy0) / dh,
                              (float(m_left) + cx1) / dw, (float(m_top) + cy1) / dh};
  m_desktop->GetQuadElement()->AddScreenQuad(texture, position, texels, colour, 1, layer, CUIPoint{0, 0},
                                             0.0f);
}

void CStrategicMapSatellite::DrawTiles() {
  // Tiles get a whole number of pixels per side so that neighbours meet without seams: side 600 at
  // zoom 1.5 gives 225. Rounding down loses less than 4 pixels over the whole map, and since the
  // tiles are laid out from its middle, less than 2 on each side.
  const int tile = int(std::floor(m_size * 0.25f * m_shownZoom));
  if (tile <= 0) return;
  const float t = float(tile);
  // Queued straight into a view of render-target mode, the square image is centred on the view as the
  // mapping of the marks centres it.
  float fx = 0.0f, fy = 0.0f;
  if (m_viewFlags & kRenderTarget) {
    fx = std::round((m_size - float(GetWidth())) * 0.5f);
    fy = std::round((m_size - float(GetHeight())) * 0.5f);
  }
  const float left = (m_shownOffset.x * m_shownZoom + 0.5f) * m_size - 2.0f * t - fx;
  const float top = (m_shownOffset.y * m_shownZoom + 0.5f) * m_size - 2.0f * t - fy;
  const uint32_t tint = GetTint();
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 4; ++row) {
      CDspTexture* texture = m_tiles[size_t(column * 4 + row)].get();
      // The corner is rounded once and whole tiles are added to it. Rounding each product
      // separately could open gaps of a pixel.
      const float x0 = std::round(left) + float(column) * t, y0 = std::round(top) + float(row) * t;
      const float tw = texture ? float(texture->GetDescription().width) : 1.0f;
      const float th = texture ? float(texture->GetDescription().height) : 1.0f;
      QueueQuad(texture, x0, y0, x0 + t, y0 + t, 0.0f, 0.0f, tw, th, tint, kLayer);
    }
  if ((m_viewFlags & kFog) && m_game != nullptr && m_game->GetStrategicFogOfWar() != nullptr) {
    CDspTexture* fog = m_game->GetStrategicFogOfWar()->GetMask();
    if (fog != nullptr) {
      const float fw = float(fog->GetDescription().width), fh = float(fog->GetDescription().height);
      // One quad over all sixteen tiles, one layer higher, so the mask must cover the same area as
      // the complete map. It darkens with black at alpha 140.
      QueueQuad(fog, std::round(left), std::round(top), std::round(left) + 4.0f * t,
                std::round(top) + 4.0f * t, 0.0f, 0.0f, fw, fh, Argb(140, 0, 0, 0), uint8_t(kLayer + 1));
    }
  }
}

void CStrategicMapSatellite::DrawMapTexture() {
  // Needs a loaded picture; Draw chooses this path only after testing for one.
  CDspTexture* texture = m_mapTexture.get();
  const CMatVector2 half = m_areaExtent * 0.5f;
  // The corners are mapped without rotation because QueueQuad can only draw upright rectangles.
  const CUIPoint a = WorldToWindow(m_boundsCentre - half, true, false);
  const CUIPoint b = WorldToWindow(m_boundsCentre + half, true, false);
  const float tw = float(texture->GetDescription().width), th = float(texture->GetDescription().height);
  QueueQuad(texture, float(a.x), float(a.y), float(b.x), float(b.y), 0.0f, 0.0f, tw, th, GetTint(), kLayer);
}

void CStrategicMapSatellite::DrawTarget() {
  CDspTexture* target = m_target.get();
  if (target == nullptr) return;
  const float tw = float(target->GetDescription().width), th = float(target->GetDescription().height);
  const float w = float(GetWidth()), h = float(GetHeight());
  // The target is shown pixel for pixel with its surplus cut off evenly. For a 400 by 300 window
  // its side is 400, so rows 50 to 350 are used and no columns are lost.
  const float mx = (tw - w) * 0.5f, my = (th - h) * 0.5f;
  // The tint is applied here, when the target is shown; RenderMapImage paints in plain white so
  // that it is not applied twice.
  QueueQuad(target, 0.0f, 0.0f, w, h, mx, my, tw - mx, th - my, GetTint(), kLayer);
}

void CStrategicMapSatellite::DrawGrid(CUIDisplay& display) {
  // 36 cells across the map's width need 37 lines, hence the loop's limit.
  const float spacing = m_size * m_shownZoom / 36.0f;
  // Pixel of the map's left edge: WorldToWindow's formula with a map position of 0, where the
  // normalised coordinate is -0.5.
  const float firstX = ((m_shownOffset.x - 0.5f) * m_shownZoom + 0.5f) * m_size;
  const float firstY = ((m_shownOffset.y - 0.5f) * m_shownZoom + 0.5f) * m_size;
  const int p = int(std::lround((std::sin(2.0f * m_time + kPi / 2.0f) * 0.5f + 0.5f) * 40.0f));
  const int16_t w = int16_t(GetWidth()), h = int16_t(GetHeight());
  const CUIRect texel{0, 0, int16_t(kOneTexel), int16_t(kOneTexel)};
  for (int k = 0; k < 37; ++k) {
    // Neighbouring lines pulse against each other. With p from 0 to 40, alpha runs between 20 and
    // 100 and green between 130 and 170, all within a byte.
    const int c = (k % 2 == 0) ? -p : p;
    const uint32_t colour = Argb(c + 60, 80, c / 2 + 150, 90);
    const int16_t x = int16_t(std::lround(firstX + spacing * float(k)));
    const int16_t y = int16_t(std::lround(firstY + spacing * float(k)));
    if (x > 0 && x < w)
      display.DrawImage(CUIRect{int16_t(m_left + x), m_top, int16_t(m_left + x + 1), m_bottom}, nullptr,
                        texel, colour, 1, uint8_t(kLayer + 1));
    if (y > 0 && y < h)
      display.DrawImage(CUIRect{m_left, int16_t(m_top + y), m_right, int16_t(m_top + y + 1)}, nullptr, texel,
                        colour, 1, uint8_t(kLayer + 1));
  }
}

void CStrategicMapSatellite::DrawCursorCross(CUIDisplay& display) {
  // Mapped back from the map position rather than read from the pointer, so the cross stays on the
  // spot the other code works with.
  const CUIPoint at = WorldToWindow(m_hovered, false, false);
  const int p = int(std::lround((std::sin(5.0f * m_time) * 0.5f + 0.5f) * 50.0f));
  // The red value p - 51 lies between -51 and -1 and wraps to 205 to 255 in Argb, so clamping
  // there would change the colour.
  const uint32_t colour = Argb(p / 2 + 90, p + 130, p - 51, p + 110);
  const CUIRect texel{0, 0, 1, 1};
  const int16_t x = int16_t(m_left + at.x), y = int16_t(m_top + at.y);
  const uint8_t layer = uint8_t(kLayer + 2);
  // The four arms stop 8 pixels short of the middle and leave the spot itself visible.
  display.DrawImage(CUIRect{x, m_top, int16_t(x + 1), int16_t(y - 8)}, nullptr, texel, colour, 1, layer);
  display.DrawImage(CUIRect{x, int16_t(y + 8), int16_t(x + 1), m_bottom}, nullptr, texel, colour, 1, layer);
  display.DrawImage(CUIRect{m_left, y, int16_t(x - 8), int16_t(y + 1)}, nullptr, texel, colour, 1, layer);
  display.DrawImage(CUIRect{int16_t(x + 8), y, m_right, int16_t(y + 1)}, nullptr, texel, colour, 1, layer);
}

void CStrategicMapSatellite::DrawSurround(CUIDisplay& display) {
  const CMatVector2 half = m_areaExtent * 0.5f;
  const CUIPoint a = WorldToWindow(m_boundsCentre - half, false, false);
  const CUIPoint b = WorldToWindow(m_boundsCentre + half, false, false);
  const int w = GetWidth(), h = GetHeight();
  auto band = [&](int x0, int y0, int x1, int y1) {
    x0 = std::clamp(x0, 0, w);
    x1 = std::clamp(x1, 0, w);
    y0 = std::clamp(y0, 0, h);
    y1 = std::clamp(y1, 0, h);
    if (x1 <= x0 || y1 <= y0) return;
    display.DrawImage(
        CUIRect{int16_t(m_left + x0), int16_t(m_top + y0), int16_t(m_left + x1), int16_t(m_top + y1)},
        nullptr, CUIRect{0, 0, 1, 1}, Argb(160, 0, 0, 0), 1, uint8_t(kLayer + 1));
  };
  // The left and right bands take the corners, and the upper and lower ones fill only the width
  // between them. Overlapping bands would show darker patches, as they are translucent.
  band(a.x - 200, a.y - 200, a.x, b.y + 200);
  band(a.x, a.y - 200, b.x, a.y);
  band(b.x, a.y - 200, b.x + 200, b.y + 200);
  band(a.x, b.y, b.x, b.y + 200);
}

void CStrategicMapSatellite::DrawLocationAreas(CUIDisplay& display) {
  Logic::BK::CWorld* world = GetWorld();
  if (world == nullptr || m_desktop == nullptr || m_desktop->GetTemplates() == nullptr) return;
  // Used as a pattern of 8 by 8 pixels from the corner of its source rectangle.
  const CUIStyleImage* hatch = CUITemplatesLookup::GetImage(432, *m_desktop->GetTemplates());
  if (hatch == nullptr) return;
  const int w = GetWidth(), h = GetHeight();
  for (const auto& location : world->GetWorldMap().GetLocations().GetAll()) {
    if (!location->known) continue;
    const int side = location->side;
    const CUITextColor colour = CUITemplatesLookup::GetTextColor(
        side == 0 || side == 1 || side == 5 ? 17 : 18, *m_desktop->GetTemplates());
    for (const auto& r : location->definition.areas) {
      const CUIPoint tl = WorldToWindow({r.x0, r.y0}, false, false);
      const CUIPoint tr = WorldToWindow({r.x1, r.y0}, false, false);
      const CUIPoint bl = WorldToWindow({r.x0, r.y1}, false, false);
      // Three corners are enough, as the area is drawn as an upright rectangle.
      const int x0 = tl.x, y0 = tl.y, x1 = tr.x, y1 = bl.y;
      if (x0 > w || x1 < 0 || y0 > h || y1 < 0) continue;
      // Repeated every 8 pixels from the screen's grid, so the hatching stays put while the map moves.
      for (int y = std::max(y0, 0); y < std::min(y1, h); y += 8 - ((m_top + y) % 8 + 8) % 8) {
        // Ends at the next multiple of 8 on the screen, so a piece never reads beyond the pattern.
        // Adding 8 before the second remainder keeps it from being negative: -3 gives 5.
        const int yEnd = std::min({y1, h, y + 8 - ((m_top + y) % 8 + 8) % 8});
        for (int x = std::max(x0, 0); x < std::min(x1, w);) {
          // At screen column 13 the remainder is 5, so the first piece is 3 pixels wide and reads
          // from pattern column 5; the following ones start at 16 and are full width unless an
          // edge cuts them.
          const int step = 8 - ((m_left + x) % 8 + 8) % 8;
          const int xEnd = std::min({x1, w, x + step});
          const int16_t u = int16_t(hatch->source.left + ((m_left + x) % 8 + 8) % 8);
          const int16_t v = int16_t(hatch->source.top + ((m_top + y) % 8 + 8) % 8);
          display.DrawImageGradient(
              CUIRect{int16_t(m_left + x), int16_t(m_top + y), int16_t(m_left + xEnd), int16_t(m_top + yEnd)},
              hatch->texture, CUIRect{u, v, int16_t(u + (xEnd - x)), int16_t(v + (yEnd - y))}, colour, 1,
              uint8_t(kLayer + 7));
          x = xEnd;
        }
      }
    }
  }
}

void CStrategicMapSatellite::DrawBattles(CUIDisplay& display) {
  Logic::BK::CWorld* world = GetWorld();
  const CUIStyleImage& image = m_images[kBattleSlot];
  if (world == nullptr || image.texture == nullptr) return;
  // The mark grows more slowly than the map: 128 pixels at zoom 1.5, 192 at zoom 3.
  const int side = int(std::ceil((m_shownZoom / 3.0f + 0.5f) * 128.0f));
  // Brightness swings between 90 and 190, equally in all three channels.
  const int c = int(140.0f + 50.0f * std::sin(2.5f * m_time));
  for (const auto& battle : world->GetBattles()) {
    if (!CStrategicMapSatelliteLayers::IsBattleShown(*world, *battle)) continue;
    const CUIPoint at = WorldToWindow(battle->position, false, false);
    // The far edges are the near edges plus the full side, so an odd side loses no pixel to the
    // halving.
    const CUIRect dest{int16_t(m_left + at.x - side / 2), int16_t(m_top + at.y - side / 2),
                       int16_t(m_left + at.x - side / 2 + side), int16_t(m_top + at.y - side / 2 + side)};
    display.DrawImage(dest, image.texture, image.source, Argb(255, c, c, c), 1, uint8_t(kLayer + 2));
  }
}

void CStrategicMapSatellite::Draw(CUIDisplay& display) {
  // Until RenderOffscreen has created the target, a render-target view falls through to the
  // picture or the tiles.
  if ((m_viewFlags & kRenderTarget) && m_target)
    DrawTarget();
  else if (m_mapTexture)
    DrawMapTexture();
  else
    DrawTiles();
  if (!m_mapTexture && (m_viewFlags & kRenderTarget) == 0) DrawGrid(display);
  if ((m_viewFlags & kFollowCamera) == 0 && (m_flags & kUIHover) && (m_flags & kUIHoverInside) == 0)
    DrawCursorCross(display);
  if (m_viewFlags & kRefreshObjects) DrawLocationAreas(display);
  // With a target the bands are already in the picture, painted by RenderSurround; drawing them
  // again would darken the area twice.
  if ((m_viewFlags & kDarkenSurround) && !m_target) DrawSurround(display);
  if ((m_viewFlags & kNoGlitch) == 0) {
    // The jumping blocks copy texels of the view's picture: only the square target holds the view as one
    // picture; over tiles they are drawn plain.
    CDspTexture* picture = m_target.get();
    m_glitch.m_area = GetRect();
    m_glitch.Draw(picture, display, uint8_t(kLayer + 2));
  }
  CStrategicMapSatelliteLayers layers(*this, display);
  if (m_viewFlags & kLevelItems) layers.DrawItemsAndMarkers();
  if (m_viewFlags & kCombatants) layers.DrawCombatants();
  if (m_viewFlags & kBattles) DrawBattles(display);
  if (m_viewFlags & kViewCone) layers.DrawViewCone();
  // Easing last keeps the shown zoom and offset constant for the whole of this method, so the map
  // and everything on it use one mapping. The frame time comes from the last Update.
  Ease();
}

void CStrategicMapSatellite::RenderOffscreen() {
  if ((m_viewFlags & kRenderTarget) == 0) return;
  CDspMain* display = CDspMain::Get();
  if (display == nullptr) return;
  // Created on the first call with a usable size and kept afterwards. A window with no size leaves
  // everything unset, and the next call tries again.
  if (!m_target) {
    const int side = std::max(GetWidth(), GetHeight());
    if (side <= 0) return;
    m_target = std::make_unique<CDspRendertargetTexture>(uint32_t(side), uint32_t(side), 0, false, false);
    m_targetView = display->CreateTextureView(m_target.get(), 0, nullptr, 1);
    m_targetDisplay = std::make_unique<CUIDisplay>(16, 64, 16, 0);
    m_targetQuads = std::make_unique<CUIDisplayQuad3DElement>(m_targetDisplay.get());
  }
  // If the view cannot be begun, nothing is drawn and End is not called; the target then keeps its
  // earlier content.
  if (m_targetView == nullptr || !m_targetView->Begin(1, true, true)) return;
  // Opaque black: the interface's drawing writes colour only, and the target is blended into the view by
  // its alpha.
  m_targetView->Clear(0, 0xFF000000u);
  // The quads are collected between BeginFrame and EndDrawing and sent by Flush, which therefore
  // has to come before the view's End.
  m_targetDisplay->BeginFrame();
  RenderMapImage();
  if (m_viewFlags & kDarkenSurround) RenderSurround();
  m_targetDisplay->EndDrawing();
  const float side = float(m_target->GetDescription().width);
  m_targetDisplay->Flush(side, side);
  m_targetView->End(nullptr, true);
}

void CStrategicMapSatellite::TargetQuad(CDspTexture* texture, const CMatVector2 corners[4], float u1,
                                        float v1, uint32_t colour) {
  // Corners come in target pixels in the order upper left, upper right, lower left, lower right,
  // which the texel tables below rely on. The target must exist.
  const float side = float(m_target->GetDescription().width);
  if (!(side > 0.0f)) return;
  // Turned about the target's middle by the view's rotation, as WorldToWindow turns the marks.
  const float c = std::cos(-m_rotation), s = std::sin(-m_rotation), mid = side * 0.5f;
  const float us[4] = {0.0f, u1, 0.0f, u1}, vs[4] = {0.0f, 0.0f, v1, v1};
  CUITextureVertex3D out[4];
  for (int i = 0; i < 4; ++i) {
    const CMatVector2 d = corners[i] - CMatVector2{mid, mid};
    const CMatVector2 p{d.x * c - d.y * s + mid, d.x * s + d.y * c + mid};
    // Positions become fractions of the target's side after the turn; dividing first would work
    // only because the target is square.
    out[i] = {p.x / side, p.y / side, 1.0f, colour, colour, us[i], vs[i]};
  }
  m_targetQuads->AddQuad(texture, out, 1, 0);
}

void CStrategicMapSatellite::RenderMapImage() {
  // Target pixel of the map's middle, the point from which the tiles are laid out two to each
  // side.
  const float ox = (m_shownOffset.x * m_shownZoom + 0.5f) * m_size,
              oy = (m_shownOffset.y * m_shownZoom + 0.5f) * m_size;
  if (CDspTexture* texture = m_mapTexture.get()) {
    // The level's picture spans the level's area around its centre, placed as its marks are (unturned:
    // TargetQuad turns it).
    const CMatVector2 half = m_areaExtent * 0.5f;
    const CUIPoint a = WorldToWindow(m_boundsCentre - half, true, true);
    const CUIPoint b = WorldToWindow(m_boundsCentre + half, true, true);
    const CMatVector2 corners[4] = {{float(a.x), float(a.y)},
                                    {float(b.x), float(a.y)},
                                    {float(a.x), float(b.y)},
                                    {float(b.x), float(b.y)}};
    TargetQuad(texture, corners, float(texture->GetDescription().width),
               float(texture->GetDescription().height), 0xFFFFFFFFu);
    // A level's picture replaces the tiles completely.
    return;
  }
  const float t = std::floor(m_size * 0.25f * m_shownZoom);
  if (!(t > 0.0f)) return;
  const float left = ox - 2.0f * t, top = oy - 2.0f * t;
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 4; ++row) {
      CDspTexture* texture = m_tiles[size_t(column * 4 + row)].get();
      // A tile that is not there leaves the black of the clear visible.
      if (texture == nullptr) continue;
      const float x = left + float(column) * t, y = top + float(row) * t;
      const CMatVector2 corners[4] = {{x, y}, {x + t, y}, {x, y + t}, {x + t, y + t}};
      TargetQuad(texture, corners, float(texture->GetDescription().width),
                 float(texture->GetDescription().height), 0xFFFFFFFFu);
    }
}

void CStrategicMapSatellite::RenderSurround() {
  // Four bands of 1000 map units around the area, black at 0.7, turned with the map.
  const CMatVector2 half = m_areaExtent * 0.5f;
  // The area's edges in map units, so the bands grow with the zoom, unlike the 200 pixel bands of
  // DrawSurround.
  const float l = m_boundsCentre.x - half.x, r = m_boundsCentre.x + half.x;
  const float t = m_boundsCentre.y - half.y, b = m_boundsCentre.y + half.y;
  // As left, top, right and bottom. The first two include the corners and the others only fill
  // between them, so no spot is darkened twice.
  const float bands[4][4] = {{l - 1000, t - 1000, l, b + 1000},
                             {r, t - 1000, r + 1000, b + 1000},
                             {l, t - 1000, r, t},
                             {l, b, r, b + 1000}};
  const float side = float(m_target->GetDescription().width);
  for (const auto& band : bands) {
    // Mapped without the turn: TargetQuad turns them.
    const CUIPoint a = WorldToWindow({band[0], band[1]}, true, true);
    const CUIPoint z = WorldToWindow({band[2], band[3]}, true, true);
    const CMatVector2 corners[4] = {{float(a.x), float(a.y)},
                                    {float(z.x), float(a.y)},
                                    {float(a.x), float(z.y)},
                                    {float(z.x), float(z.y)}};
    (void)side;
    // Without a texture the quad is plain colour; the alpha byte 0xB3 is 179 of 255, or about 0.7.
    TargetQuad(nullptr, corners, 1.0f, 1.0f, 0xB3000000u);
  }
}

}  // namespace Client::Interface
