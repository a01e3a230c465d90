// The world map seen from above: the tiled picture of the world (or one picture of an area), its grid,
// the map objects and routes, the cursor cross; it pans and zooms with the mouse and eases towards what was
// asked. Created with other flags it is the combat screen's minimap that follows the level camera.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "code_shared/base/CMatVector2.h"
#include "engine/ui/CUIStyle.h"
#include "engine/ui/CUIWindow.h"
#include "game/client/interface/CGlitchEffect.h"

class CDspTexture;
class CDspView;
class CUIDisplay;
class CUIDisplayQuad3DElement;
class CUIWindowTextView;

namespace Game::BK {
class CSystem;
}
namespace Logic::BK {
class CWorld;
class CWorldObject;
class CSystemLevelInstance;
}  // namespace Logic::BK

namespace Client::Interface {

class CDesktop;
class CStrategicMapObjectLayer;
class CStrategicMapPathPreview;

class CStrategicMapSatellite : public CUIWindow {
 public:
  // The creation flags.
  enum EFlag : uint32_t {
    kRefreshObjects = 0x1,  // objects from the world every frame, picking, location areas
    kStrategic = 0x2,
    kViewCone = 0x4,
    kFollowCamera = 0x8,  // no travel orders, no cursor cross
    kNoGlitchSpawn = 0x10,
    kDarkenSurround = 0x20,
    kCombatants = 0x40,
    kBattles = 0x80,  // also refreshes and picks objects
    kFog = 0x100,
    kBluishTint = 0x200,
    kLevelItems = 0x400,
    kRenderTarget = 0x800,  // rendered off screen into a square target that turns with the camera
    kNoGlitch = 0x1000,
    kLevelClicks = 0x2000,  // left click moves the level camera, right click orders; no panning
  };
  static constexpr uint32_t kStrategicFlags = 0x183;
  static constexpr uint32_t kMiniMapFlags = 0x2C7C;
  static constexpr int kImageSlots = 25;
  static constexpr uint8_t kLayer = 8;
  // More than this many pixels from the press starts a pan drag.
  static constexpr int kPanThreshold = 5;
  static constexpr float kWheelZoomStep = 0.3f;
  static constexpr float kDragZoomStep = -0.005f;
  static constexpr float kPanSpeed = 0.0015f;
  // Cursor shapes while zoom dragging, over the map, and while pan dragging.
  static constexpr int kCursorZoom = 27, kCursorMap = 28, kCursorPan = 29;

  CStrategicMapSatellite(CDesktop* desktop, const CUIRect& rect, Game::BK::CSystem* game, uint32_t flags);
  ~CStrategicMapSatellite() override;

  void Draw(CUIDisplay& display) override;
  bool Update(CUIControls& input, float seconds) override;

  // mapSize: the map units the whole picture spans per axis; areaExtent and boundsCentre: the area the
  // view darkens around and the centre the view may leave by one map size each way.
  void SetBounds(const CMatVector2& mapSize, const CMatVector2& areaExtent, const CMatVector2& boundsCentre);
  void SetZoomLimits(float minimum, float maximum);
  void SetZoom(float zoom);
  void SetCentre(const CMatVector2& centre);
  void Pan(const CMatVector2& delta);
  // The picture's offset, in image sides, that puts the centre (map units) in the middle of the view.
  CMatVector2 ComputeOffset(const CMatVector2& centre, float zoom) const;
  // The window position (relative to the view's corner) of a map point under the shown zoom and offset.
  CUIPoint WorldToWindow(const CMatVector2& point, bool noRotation, bool noCentring) const;

  // Renders the map into its square target; only in render-target mode.
  void RenderOffscreen();
  // The 16 tiles of the world map of the variant (0, or 1 with the "ao_" prefix), loaded anew.
  void LoadTiles(int variant);
  // One picture over the area in place of the tiles.
  void SetMapTexture(const char* fileName);
  void ReleaseMapTexture();

  void ClearSelection();
  bool SelectObject(int index);
  int SelectSquad(int32_t squadId);
  Logic::BK::CWorldObject* GetObject(int index) const;

  // The travel time appended to the hover text: " (%dh %2.2dm)".
  static std::u16string TravelTimeText(int32_t minutes);
  // The name of a tile of a variant at column and row (0..3).
  static std::string TileName(int variant, int column, int row);

  uint32_t GetViewFlags() const { return m_viewFlags; }
  // The night's bluish tint in place of the grey one.
  void SetBluishTint(bool on) {
    m_viewFlags = on ? (m_viewFlags | kBluishTint) : (m_viewFlags & ~uint32_t(kBluishTint));
  }
  float GetSize() const { return m_size; }
  int GetWidth() const { return m_right - m_left; }
  int GetHeight() const { return m_bottom - m_top; }
  float GetShownZoom() const { return m_shownZoom; }
  float GetTargetZoom() const { return m_targetZoom; }
  float GetMinimumZoom() const { return m_minZoom; }
  float GetMaximumZoom() const { return m_maxZoom; }
  const CMatVector2& GetTargetCentre() const { return m_targetCentre; }
  const CMatVector2& GetShownCentre() const { return m_shownCentre; }
  const CMatVector2& GetShownOffset() const { return m_shownOffset; }
  const CMatVector2& GetTargetOffset() const { return m_targetOffset; }
  const CMatVector2& GetHoveredPoint() const { return m_hovered; }
  const CMatVector2& GetMapSize() const { return m_mapSize; }
  const CMatVector2& GetAreaExtent() const { return m_areaExtent; }
  const CMatVector2& GetBoundsCentre() const { return m_boundsCentre; }
  float GetRotation() const { return m_rotation; }
  float GetTime() const { return m_time; }
  bool IsPanDragging() const { return m_panDrag; }
  bool IsZoomDragging() const { return m_zoomDrag; }
  int32_t GetRouteMode() const { return m_routeMode; }
  // 0 direct, 1 fast: the routes the view plans and previews; Alt toggles it as well.
  void SetRouteMode(int32_t mode) { m_routeMode = mode == 0 ? 0 : 1; }
  int32_t GetAppendMode() const { return m_appendMode; }
  const std::u16string& GetToolTip() const { return m_toolTip; }
  CUIWindowTextView* GetSelectionText() const { return m_selectionText; }
  Logic::BK::CWorldObject* GetSelected() const { return m_selected; }
  CStrategicMapObjectLayer* GetObjectLayer() const { return m_objects.get(); }
  CStrategicMapPathPreview* GetHoverPreview() const { return m_hoverPreview; }
  CDspTexture* GetTile(int column, int row) const { return m_tiles[size_t(column * 4 + row)].get(); }
  CDspTexture* GetMapTexture() const { return m_mapTexture.get(); }
  CDspTexture* GetRenderTarget() const { return m_target.get(); }
  const CUIStyleImage& GetImageSlot(int slot) const { return m_images[size_t(slot)]; }
  CDesktop* GetDesktop() const { return m_desktop; }
  Game::BK::CSystem* GetGame() const { return m_game; }
  // The world the view shows: the one given, else the running rules' (null without one).
  Logic::BK::CWorld* GetWorld() const;
  void SetWorld(Logic::BK::CWorld* world) { m_world = world; }
  // The running level, or null.
  Logic::BK::CSystemLevelInstance* GetLevel() const;
  // Shown zoom and centre jump to their targets (a view set up anew).
  void SnapToTarget();
  // The picture's colour of this frame: grey, or bluish with the flag, pulsing slightly.
  uint32_t GetTint() const;

 private:
  CMatVector2 ClampCentre(const CMatVector2& centre) const;
  void HandleMouse(CUIControls& input);
  void HandleLevelClicks(CUIControls& input);
  void HoverWorld(CUIControls& input);
  void FollowCamera();
  void SetCursor(int shape, bool drag);
  // Queues a texture over a rectangle of the view (pixels relative to the view), cut to the view with its
  // texels in proportion.
  void QueueQuad(CDspTexture* texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                 float v1, uint32_t colour, uint8_t layer) const;
  void DrawTiles();
  void DrawMapTexture();
  void DrawTarget();
  void DrawGrid(CUIDisplay& display);
  void DrawCursorCross(CUIDisplay& display);
  void DrawSurround(CUIDisplay& display);
  void DrawBattles(CUIDisplay& display);
  void DrawLocationAreas(CUIDisplay& display);
  void Ease();
  // The map picture into the square target, turned with the view (render-target mode).
  void RenderMapImage();
  void RenderSurround();
  // A quad of the target given by its four corners in target pixels before the turn.
  void TargetQuad(CDspTexture* texture, const CMatVector2 corners[4], float u1, float v1, uint32_t colour);

  CDesktop* m_desktop;
  Game::BK::CSystem* m_game;
  Logic::BK::CWorld* m_world = nullptr;
  uint32_t m_viewFlags;
  float m_size;
  std::unique_ptr<CStrategicMapObjectLayer> m_objects;
  CStrategicMapPathPreview* m_hoverPreview = nullptr;  // child
  std::array<CUIStyleImage, kImageSlots> m_images{};
  CGlitchEffect m_glitch;
  std::array<std::unique_ptr<CDspTexture>, 16> m_tiles;
  std::unique_ptr<CDspTexture> m_mapTexture;
  std::unique_ptr<CDspTexture> m_target;
  CDspView* m_targetView = nullptr;
  // The off-screen pass draws through an interface display of its own into the target.
  std::unique_ptr<CUIDisplay> m_targetDisplay;
  std::unique_ptr<CUIDisplayQuad3DElement> m_targetQuads;
  bool m_zoomDrag = false;
  bool m_panDrag = false;
  int32_t m_routeMode = 0;
  int32_t m_appendMode = 0;
  CUIPoint m_dragStart;
  CUIPoint m_lastCursor;
  bool m_haveCursor = false;
  float m_rotation = 0.0f;
  CMatVector2 m_targetOffset, m_shownOffset, m_targetCentre, m_shownCentre, m_hovered;
  CMatVector2 m_boundsCentre, m_mapSize{2880.0f, 2880.0f}, m_areaExtent{2880.0f, 2880.0f};
  float m_shownZoom = 1.0f;
  float m_time = 0.0f;
  float m_targetZoom = 1.0f;
  float m_minZoom = 1.5f;
  float m_maxZoom = 5.0f;
  CUIWindowTextView* m_selectionText = nullptr;  // child
  Logic::BK::CWorldObject* m_selected = nullptr;
  float m_frameSeconds = 0.0f;
  std::u16string m_toolTip;
  int m_cursorShape = -1;
  bool m_cursorDrag = false;
};

}  // namespace Client::Interface
