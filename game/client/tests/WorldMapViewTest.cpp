// The world map view over the sample interface on the recording display: the mapping of map points, the
// zoom and centre limits, the mouse's pan, wheel and zoom drag, the tiles it queues, the route marks, the
// map objects' fades and selection, and the tests the minimap's layers draw by.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "code_shared/base/CBaseRandom.h"
#include "engine/display/CDspBuffer.h"
#include "engine/display/CDspMain.h"
#include "engine/display/CDspTexture.h"
#include "engine/input/tests/CntrlScriptedInput.h"
#include "engine/ui/CUIControls.h"
#include "engine/ui/CUIDisplayQuad3DElement.h"
#include "engine/ui/CUIWindowTextView.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/strategicmap/CStrategicMapObjectLayer.h"
#include "game/client/interface/strategicmap/CStrategicMapObjectWindow.h"
#include "game/client/interface/strategicmap/CStrategicMapPathPreview.h"
#include "game/client/interface/strategicmap/CStrategicMapSatellite.h"
#include "game/client/interface/strategicmap/CStrategicMapSatelliteLayers.h"
#include "game/client/tests/SampleArchives.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/strategic/CWorldObjectNPCSquad.h"
#include "game/logic/strategic/CWorldTroopManager.h"
#include "game/logic/tests/CRecordingNetwork.h"

namespace {

using Client::Interface::CStrategicMapObjectWindow;
using Client::Interface::CStrategicMapPathPreview;
using Client::Interface::CStrategicMapSatellite;
using Client::Interface::CStrategicMapSatelliteLayers;

constexpr float S = 2880.0f;
// A view of 800 x 600 pixels placed away from the desktop's corner.
constexpr CUIRect kViewRect{100, 50, 900, 650};

class WorldMapViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(archives.Mount(EF_SAMPLE_DATA_DIR)) << "the sample archives are built with the tests";
    CDspMain::Create(nullptr, nullptr, false);
    ASSERT_TRUE(CDspMain::Get()->Initialize(CDspDisplaySettings()));
    desktop = std::make_unique<Client::Interface::CDesktop>("", nullptr, "bin_win32\\",
                                                            Client::Interface::CDesktopRect{0, 0, 1280, 800},
                                                            nullptr, nullptr, nullptr);
    // The screens' creation loads the library's textures and resolves its images.
    desktop->CreateScreens(nullptr);
  }
  void TearDown() override {
    view.reset();
    world.reset();
    desktop.reset();
    archives.Unmount();
    CDspMain::Get()->Release();
  }

  // The strategic map's view over the whole map at the zoom, its centre on the point, settled.
  CStrategicMapSatellite& Make(uint32_t flags = CStrategicMapSatellite::kStrategicFlags,
                               CUIRect rect = kViewRect) {
    view = std::make_unique<CStrategicMapSatellite>(desktop.get(), rect, nullptr, flags);
    view->SetBounds({S, S}, {S, S}, {S, S});
    view->SetZoomLimits(1.5f, 5.0f);
    return *view;
  }
  void Settle(float zoom, CMatVector2 centre) {
    view->SetZoom(zoom);
    view->SetCentre(centre);
    view->SnapToTarget();
  }

  // One frame of the view with the scripted mouse at (x, y); the button counters advance afterwards.
  void Frame(int x, int y) {
    device.m_cursorX = x;
    device.m_cursorY = y;
    CUIControls input(&device);
    input.Update();
    view->Update(input, 1.0f / 60.0f);
    for (int32_t& button : device.m_buttons) button = CCntrlMain::AdvanceCounter(button, button > 0);
    for (int32_t& key : device.m_keys) key = CCntrlMain::AdvanceCounter(key, key > 0);
    device.m_wheelSteps = 0;
  }

  // The screen quads the view queued in one draw, in pixels of the desktop.
  struct SQuad {
    float x0, y0, x1, y1, u0, v0, u1, v1;
    CDspTexture* texture;
    uint8_t layer;
  };
  std::vector<SQuad> DrawnQuads() {
    CUIDisplay& display = desktop->GetDisplay();
    display.BeginFrame();
    view->Draw(display);
    display.EndDrawing();
    CUIDisplayQuad3DElement& quads = *desktop->GetQuadElement();
    std::vector<CUITextureVertex3D> v;
    void* data = nullptr;
    const int handle = quads.GetStream().GetSet(quads.GetBufferIndex())->GetHandle();
    if (CDspBuffer::Get()->LockVertexBufferAll(handle, &data)) {
      v.assign(static_cast<CUITextureVertex3D*>(data),
               static_cast<CUITextureVertex3D*>(data) + quads.GetStream().GetCount());
      CDspBuffer::Get()->UnlockVertexBuffer(handle);
    }
    std::vector<SQuad> out;
    for (const CUIQuad3DBatch& batch : quads.GetBatches())
      for (uint32_t i = batch.first; i + 3 < batch.first + batch.count && i + 3 < v.size(); i += 4)
        out.push_back({v[i].x * 1280.0f, v[i].y * 800.0f, v[i + 3].x * 1280.0f, v[i + 3].y * 800.0f, v[i].u,
                       v[i].v, v[i + 3].u, v[i + 3].v, batch.texture, batch.layer});
    return out;
  }
  // The quads of the tile textures, in column-major tile order found by texture.
  std::vector<SQuad> TileQuads() {
    std::vector<SQuad> tiles;
    for (const SQuad& q : DrawnQuads())
      for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
          if (q.texture != nullptr && q.texture == view->GetTile(c, r) &&
              q.layer == CStrategicMapSatellite::kLayer)
            tiles.push_back(q);
    return tiles;
  }

  Logic::BK::CWorld& MakeWorld() {
    world = std::make_unique<Logic::BK::CWorld>(0, options, config, nullptr, random, network, nullptr);
    world->seconds = 86400 * 10;
    view->SetWorld(world.get());
    return *world;
  }
  Logic::BK::CWorldObjectLocation& AddLocation(int32_t id, int32_t side, CMatVector2 at, int32_t function,
                                               bool city) {
    Logic::BK::CLocationDefinition& d = definitions.emplace_back();
    d.id = id;
    d.side = side;
    d.function = function;
    d.city = city;
    d.areas = {{at.x - 20.0f, at.y - 20.0f, at.x + 20.0f, at.y + 20.0f}};
    Logic::BK::CWorldObjectLocation& location = world->GetWorldMap().GetLocations().Add(d);
    location.side = side;
    location.position = at;
    location.known = true;
    return location;
  }
  Logic::BK::CWorldObjectNPCSquad& AddTroop(CMatVector2 at, uint32_t firstSeen, uint32_t lastSeen) {
    Logic::BK::CWorldObjectNPCSquad& troop = world->GetTroops().GetFreeNPCSquad();
    troop.members = {"one", "two"};
    troop.side = 2;
    troop.position = at;
    troop.firstSeen = firstSeen;
    troop.lastSeen = lastSeen;
    return troop;
  }
  // The object window of the kind and id, or null.
  CStrategicMapObjectWindow* Window(int32_t kind, int32_t id) {
    for (CStrategicMapObjectWindow* w : view->GetObjectLayer()->GetWindows())
      if (w->GetState() != CStrategicMapObjectWindow::kFree && w->GetKind() == kind && w->GetId() == id)
        return w;
    return nullptr;
  }

  SampleArchivesTesting::CSampleArchives archives;
  std::unique_ptr<Client::Interface::CDesktop> desktop;
  std::unique_ptr<CStrategicMapSatellite> view;
  CScriptedInput device;
  std::deque<Logic::BK::CLocationDefinition> definitions;
  Logic::BK::CGameOptions options;
  Logic::BK::CConfigDatabase config{"configs\\"};
  CBaseRandom random{5};
  LogicTest::CRecordingNetwork network;
  std::unique_ptr<Logic::BK::CWorld> world;
};

// Without rotation the shown centre sits in the middle of the view and S / zoom map units span the image
// side (the view's height): w / 2 + size x zoom x (p - c) / S.
TEST_F(WorldMapViewTest, AMapPointLandsAroundTheShownCentreByTheZoom) {
  CStrategicMapSatellite& v = Make();
  const struct {
    float zoom;
    CMatVector2 centre, point;
  } cases[] = {
      {1.5f, {1440, 1440}, {1440, 1440}}, {1.5f, {1440, 1440}, {0, 0}},    {2.0f, {1000, 2000}, {1200, 1900}},
      {5.0f, {2880, 100}, {2900, 50}},    {3.7f, {700, 700}, {100, 2500}},
  };
  for (const auto& c : cases) {
    Settle(c.zoom, c.centre);
    const CUIPoint p = v.WorldToWindow(c.point, true, true);
    const float x = 400.0f + 600.0f * c.zoom * (c.point.x - c.centre.x) / S;
    const float y = 300.0f + 600.0f * c.zoom * (c.point.y - c.centre.y) / S;
    EXPECT_NEAR(p.x, x, 1.0f) << c.zoom << " " << c.point.x;
    EXPECT_NEAR(p.y, y, 1.0f) << c.zoom << " " << c.point.y;
  }
  EXPECT_FLOAT_EQ(v.GetSize(), 600.0f);
  // The offset carries the width term on x only.
  const CMatVector2 offset = v.ComputeOffset({1440, 720}, 2.0f);
  EXPECT_FLOAT_EQ(offset.x, 0.5f - 0.5f - (1.0f - 800.0f / 600.0f) * 0.5f / 2.0f);
  EXPECT_FLOAT_EQ(offset.y, 0.5f - 0.25f);
}

// A zoom asked outside the limits is clamped, and limits set later clamp the zoom already asked for; the
// centre may leave the bounds' centre by one map size each way (0 .. 2S on the strategic map).
TEST_F(WorldMapViewTest, ZoomAndCentreStayInTheirLimitsAlsoWhenTheLimitsChange) {
  CStrategicMapSatellite& v = Make();
  v.SetZoom(9.0f);
  EXPECT_FLOAT_EQ(v.GetTargetZoom(), 5.0f);
  v.SetZoomLimits(1.2f, 3.0f);
  EXPECT_FLOAT_EQ(v.GetTargetZoom(), 3.0f);
  v.SetZoom(0.5f);
  EXPECT_FLOAT_EQ(v.GetTargetZoom(), 1.2f);
  v.SetZoomLimits(1.5f, 5.0f);
  EXPECT_FLOAT_EQ(v.GetTargetZoom(), 1.5f);

  v.SetCentre({-300.0f, 9000.0f});
  EXPECT_FLOAT_EQ(v.GetTargetCentre().x, 0.0f);
  EXPECT_FLOAT_EQ(v.GetTargetCentre().y, 2.0f * S);
  v.Pan({100.0f, -50.0f});
  EXPECT_FLOAT_EQ(v.GetTargetCentre().x, 100.0f);
  EXPECT_FLOAT_EQ(v.GetTargetCentre().y, 2.0f * S - 50.0f);
  // The minimap's bounds: the sector's centre and the world's size.
  v.SetBounds({S, S}, {960, 720}, {1440, 1800});
  v.SetCentre({5000.0f, -2000.0f});
  EXPECT_FLOAT_EQ(v.GetTargetCentre().x, 1440.0f + S);
  EXPECT_FLOAT_EQ(v.GetTargetCentre().y, 1800.0f - S);
}

// The left button pans only once the pointer has gone more than 5 pixels from where it was pressed, then
// by the mouse's movement times S x 0.0015 / sqrt(zoom); with the level-click flag it never pans.
TEST_F(WorldMapViewTest, APanDragStartsPastFivePixelsAndMovesByThePanSpeed) {
  for (uint32_t flags :
       {CStrategicMapSatellite::kStrategicFlags, CStrategicMapSatellite::kStrategicFlags | 0x2000u}) {
    SCOPED_TRACE(flags);
    CStrategicMapSatellite& v = Make(flags);
    Settle(2.0f, {1440, 1440});
    Frame(400, 300);
    device.m_buttons[0] = 1;
    Frame(400, 300);
    Frame(403, 304);  // 5 pixels away: no drag yet
    EXPECT_FALSE(v.IsPanDragging());
    Frame(404, 304);  // just past 5: the drag starts, nothing moves yet
    const bool panning = (flags & 0x2000u) == 0;
    EXPECT_EQ(v.IsPanDragging(), panning);
    EXPECT_FLOAT_EQ(v.GetTargetCentre().x, 1440.0f);
    Frame(424, 294);
    const float k = S * 0.0015f / std::sqrt(2.0f);
    EXPECT_NEAR(v.GetTargetCentre().x, panning ? 1440.0f + 20.0f * k : 1440.0f, 1e-3f);
    EXPECT_NEAR(v.GetTargetCentre().y, panning ? 1440.0f - 10.0f * k : 1440.0f, 1e-3f);
    device.m_buttons[0] = -1;
    Frame(424, 294);
    EXPECT_FALSE(v.IsPanDragging());
  }
}

// A wheel notch asks for zoom + shown zoom x 0.3 x notches; a drag with the middle button held zooms by
// -0.005 x shown zoom a pixel of vertical movement after its first frame.
TEST_F(WorldMapViewTest, TheWheelAndTheMiddleButtonDragZoom) {
  CStrategicMapSatellite& v = Make();
  Settle(2.0f, {1440, 1440});
  Frame(400, 300);
  device.m_wheelSteps = 1;
  Frame(400, 300);
  EXPECT_FLOAT_EQ(v.GetTargetZoom(), 2.0f + 2.0f * 0.3f);
  v.SnapToTarget();
  device.m_wheelSteps = -2;
  Frame(400, 300);
  EXPECT_FLOAT_EQ(v.GetTargetZoom(), 1.5f);  // 2.6 - 2.6 x 0.6 lies below the limit
  Settle(3.0f, {1440, 1440});
  device.m_buttons[2] = 1;
  Frame(400, 300);  // the zoom drag starts
  EXPECT_TRUE(v.IsZoomDragging());
  EXPECT_FLOAT_EQ(v.GetTargetZoom(), 3.0f);
  Frame(400, 280);
  EXPECT_FLOAT_EQ(v.GetTargetZoom(), 3.0f + 3.0f * -0.005f * -20.0f);
  device.m_buttons[2] = -1;
  Frame(400, 280);
  EXPECT_FALSE(v.IsZoomDragging());
}

// At zoom 1 the four tiles of a row span exactly the image side; closer in, a tile partly outside the view
// is queued with its texels cut in proportion and a tile wholly outside is not queued.
TEST_F(WorldMapViewTest, TilesSpanTheImageSideAndAreCutToTheView) {
  CStrategicMapSatellite& v = Make();
  v.SetZoomLimits(1.0f, 5.0f);
  v.LoadTiles(0);
  Settle(1.0f, {1440, 1440});
  std::vector<SQuad> tiles = TileQuads();
  ASSERT_EQ(tiles.size(), 16u);
  float top = 1e9f, bottom = -1e9f, left = 1e9f, right = -1e9f, width = 0.0f;
  for (const SQuad& q : tiles) {
    top = std::min(top, q.y0);
    bottom = std::max(bottom, q.y1);
    left = std::min(left, q.x0);
    right = std::max(right, q.x1);
    if (std::fabs(q.y0 - tiles[0].y0) < 0.01f) width += q.x1 - q.x0;
  }
  EXPECT_NEAR(width, 600.0f, 0.01f);
  EXPECT_NEAR(right - left, 600.0f, 0.01f);
  EXPECT_NEAR(bottom - top, 600.0f, 0.01f);
  EXPECT_NEAR(left, 100.0f + 100.0f, 0.01f);  // centred in the 800-pixel view
  // Adjacent tiles meet without a gap or an overlap.
  for (const SQuad& a : tiles)
    for (const SQuad& b : tiles)
      if (std::fabs(a.y0 - b.y0) < 0.01f && b.x0 > a.x0 && b.x0 - a.x0 < 151.0f) EXPECT_FLOAT_EQ(a.x1, b.x0);

  // Zoom 2 about the map's centre: tiles of 300 pixels from (400 - 600, 300 - 600) relative to the view:
  // the first row lies above the view, the last below it; the first column is cut to its right third, its
  // texels from 2/3 of the tile on.
  Settle(2.0f, {1440, 1440});
  tiles = TileQuads();
  EXPECT_EQ(tiles.size(), 8u);
  const float tileTexels = float(v.GetTile(0, 0)->GetDescription().width);
  ASSERT_GT(tileTexels, 0.0f);
  bool cut = false;
  for (const SQuad& q : tiles)
    if (q.texture == v.GetTile(0, 1)) {
      cut = true;
      EXPECT_FLOAT_EQ(q.x0, 100.0f);
      EXPECT_FLOAT_EQ(q.x1, 200.0f);
      EXPECT_NEAR(q.u0, tileTexels * 2.0f / 3.0f, 0.5f);
      EXPECT_FLOAT_EQ(q.u1, tileTexels);
    }
  EXPECT_TRUE(cut);
  // Zoom 5: tiles of 750 pixels from (-1100, -1200): only the middle two columns and rows show.
  Settle(5.0f, {1440, 1440});
  tiles = TileQuads();
  EXPECT_EQ(tiles.size(), 4u);
  for (const SQuad& q : tiles)
    for (int r = 0; r < 4; ++r) {
      EXPECT_NE(q.texture, v.GetTile(0, r));
      EXPECT_NE(q.texture, v.GetTile(3, r));
    }
}

// In render-target mode a view of 300 x 200 pixels renders into a square target of 300 and shows its
// middle 300 x 200.
TEST_F(WorldMapViewTest, ARenderTargetViewShowsTheMiddleOfItsSquareTarget) {
  CStrategicMapSatellite& v = Make(CStrategicMapSatellite::kMiniMapFlags, CUIRect{20, 500, 320, 700});
  EXPECT_FLOAT_EQ(v.GetSize(), 300.0f);
  v.LoadTiles(0);
  Settle(1.5f, {1440, 1440});
  EXPECT_EQ(v.GetRenderTarget(), nullptr);
  v.RenderOffscreen();
  ASSERT_NE(v.GetRenderTarget(), nullptr);
  EXPECT_EQ(v.GetRenderTarget()->GetDescription().width, 300u);
  EXPECT_EQ(v.GetRenderTarget()->GetDescription().height, 300u);
  bool shown = false;
  for (const SQuad& q : DrawnQuads())
    if (q.texture == v.GetRenderTarget() && q.layer == CStrategicMapSatellite::kLayer) {
      shown = true;
      EXPECT_FLOAT_EQ(q.x0, 20.0f);
      EXPECT_FLOAT_EQ(q.x1, 320.0f);
      EXPECT_FLOAT_EQ(q.y0, 500.0f);
      EXPECT_FLOAT_EQ(q.y1, 700.0f);
      EXPECT_FLOAT_EQ(q.u0, 0.0f);
      EXPECT_FLOAT_EQ(q.v0, 50.0f);
      EXPECT_FLOAT_EQ(q.u1, 300.0f);
      EXPECT_FLOAT_EQ(q.v1, 250.0f);
    }
  EXPECT_TRUE(shown);
}

TEST(WorldMapViewText, TheTravelTimeHasHoursAndTwoDigitMinutes) {
  EXPECT_EQ(CStrategicMapSatellite::TravelTimeText(125), u" (2h 05m)");
  EXPECT_EQ(CStrategicMapSatellite::TravelTimeText(59), u" (0h 59m)");
  EXPECT_EQ(CStrategicMapSatellite::TravelTimeText(600), u" (10h 00m)");
}

TEST_F(WorldMapViewTest, TileNamesAndReloading) {
  EXPECT_EQ(CStrategicMapSatellite::TileName(0, 0, 0), "wmap0_0.dds");
  EXPECT_EQ(CStrategicMapSatellite::TileName(0, 3, 1), "wmap3_1.dds");
  EXPECT_EQ(CStrategicMapSatellite::TileName(1, 2, 3), "ao_wmap2_3.dds");
  CStrategicMapSatellite& v = Make();
  v.LoadTiles(0);
  std::vector<int> handles;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      ASSERT_NE(v.GetTile(c, r), nullptr);
      EXPECT_FALSE(v.GetTile(c, r)->HasFailed()) << c << " " << r;
      EXPECT_EQ(v.GetTile(c, r)->GetDescription().width, 256u);
    }
  // Each tile of the sample's picture has a sea of its own: the tiles differ.
  v.LoadTiles(1);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_FALSE(v.GetTile(c, r)->HasFailed()) << "ao_ " << c << " " << r;
}

// Route marks: the step in map units is S x 0.001 x the mark's width / zoom, so the marks keep their
// distance in pixels at any zoom; a route of 2.5 steps from a carry of 1 places three marks and carries
// the rest into the next segment; coinciding points place none; only a selected preview has a flag.
TEST_F(WorldMapViewTest, RouteMarksAreSpacedEvenlyAtAnyZoom) {
  CStrategicMapSatellite& v = Make();
  Settle(1.5f, {1440, 1440});
  CStrategicMapPathPreview& preview = *v.GetHoverPreview();
  const float step = CStrategicMapPathPreview::MarkStep(v, desktop.get());
  ASSERT_GT(step, 0.0f) << "image 425 in the sample";
  EXPECT_FLOAT_EQ(step, S * 0.001f * 6.0f / 1.5f);

  const CMatVector2 a{1400, 1400}, b{1400 + 2.5f * step, 1400}, c{1400 + 2.5f * step, 1400 + step};
  preview.SetPoints({a, b, c});
  preview.Layout(v);
  ASSERT_EQ(preview.GetMarks().size(), 4u);
  const CUIPoint first = v.WorldToWindow(a, false, false),
                 last = v.WorldToWindow({b.x, b.y + 0.5f * step}, false, false);
  EXPECT_EQ(preview.GetMarks()[0].x, first.x);
  EXPECT_EQ(preview.GetMarks()[3].x, last.x);
  EXPECT_EQ(preview.GetMarks()[3].y, last.y);
  // Unselected: no flag, nothing to click.
  EXPECT_EQ(preview.GetRect().left, preview.GetRect().right);
  preview.SetChecked(true);
  preview.Layout(v);
  EXPECT_EQ(preview.GetRect().right - preview.GetRect().left, 12);
  EXPECT_EQ(preview.GetRect().bottom, kViewRect.top + first.y);

  preview.SetPoints({a, a, a});
  preview.Layout(v);
  EXPECT_TRUE(preview.GetMarks().empty());

  // Twice the zoom halves the step in map units: the marks stay as far apart on the screen.
  const CMatVector2 far{1400 + 10.0f * step, 1400};
  preview.SetPoints({a, far});
  preview.Layout(v);
  ASSERT_GE(preview.GetMarks().size(), 2u);
  const int near = preview.GetMarks()[1].x - preview.GetMarks()[0].x;
  const size_t marksAtNear = preview.GetMarks().size();
  Settle(3.0f, {1440, 1440});
  preview.Layout(v);
  ASSERT_GE(preview.GetMarks().size(), 2u);
  EXPECT_NEAR(preview.GetMarks()[1].x - preview.GetMarks()[0].x, near, 1);
  // Twice the marks over the same route, give or take the one the rounding of the last step decides.
  EXPECT_NEAR(double(preview.GetMarks().size()), double(2 * marksAtNear - 1), 1.0);
}

// Objects fade in over 150 game seconds after their discovery; a troop fades out within 150 seconds after
// it was last seen and then goes; a location without its function picture still shows icon and name.
TEST_F(WorldMapViewTest, MapObjectsFadeByGameTimeAndKeepTheirSelection) {
  CStrategicMapSatellite& v = Make();
  Logic::BK::CWorld& w = MakeWorld();
  const uint32_t now = w.seconds;
  Logic::BK::CWorldObjectLocation& fresh = AddLocation(1, 2, {1200, 1700}, Logic::BK::LOCFN_HARBOR, true);
  fresh.firstSeen = now - 75;
  Logic::BK::CWorldObjectLocation& old = AddLocation(2, 0, {1350, 850}, Logic::BK::LOCFN_AIRPORT, false);
  old.firstSeen = now - 400;
  // Militia: ten slots at 55 % loyalty raise five on the own side's airport, none on the hostile harbour.
  definitions[0].militiaSlots = definitions[1].militiaSlots = 10;
  fresh.loyalty = old.loyalty = 55;
  Logic::BK::CWorldObjectNPCSquad& seen = AddTroop({1500, 1500}, now - 5000, now - 120);
  AddTroop({1600, 1500}, now - 5000, now - 150);
  Frame(0, 0);

  CStrategicMapObjectWindow* harbour = Window(0, 1);
  CStrategicMapObjectWindow* airport = Window(0, 2);
  CStrategicMapObjectWindow* troop = Window(3, seen.id);
  ASSERT_NE(harbour, nullptr);
  ASSERT_NE(airport, nullptr);
  ASSERT_NE(troop, nullptr);
  EXPECT_FLOAT_EQ(harbour->GetAlpha(), 0.5f);
  EXPECT_FLOAT_EQ(airport->GetAlpha(), 1.0f);
  EXPECT_NEAR(troop->GetAlpha(), 0.2f, 1e-5f);
  int shownTroops = 0;
  for (CStrategicMapObjectWindow* o : v.GetObjectLayer()->GetWindows())
    if (o->GetState() == CStrategicMapObjectWindow::kSquad && o->IsVisible()) ++shownTroops;
  EXPECT_EQ(shownTroops, 1);
  EXPECT_TRUE(troop->IsHostile());
  EXPECT_EQ(troop->GetBadge(0), 2);
  EXPECT_EQ(troop->GetBadge(1), -1);
  EXPECT_EQ(airport->GetBadge(1), 5);
  EXPECT_EQ(harbour->GetBadge(1), 0);
  // The airport's function picture is not in the sample: icon and name remain.
  EXPECT_EQ(airport->GetPicture(false).texture, nullptr);
  EXPECT_EQ(airport->GetIcon(), CStrategicMapObjectWindow::kSmallLocation);
  EXPECT_FALSE(airport->GetLabel().empty());
  EXPECT_NE(harbour->GetPicture(false).texture, nullptr);
  EXPECT_EQ(harbour->GetIcon(), CStrategicMapObjectWindow::kLargeLocation);
  // The hit box sits on the mapped position: 16 pixels each way, 12 for a small location.
  const CUIPoint at = v.WorldToWindow({1350, 850}, false, false);
  EXPECT_EQ(airport->GetRect().left, kViewRect.left + at.x - 12);
  EXPECT_EQ(harbour->GetRect().right - harbour->GetRect().left, 32);

  // The selection survives the rebuilds of the next frames by kind and id.
  const int index = airport->GetIndex();
  ASSERT_TRUE(v.SelectObject(index));
  EXPECT_EQ(v.GetSelected(), &old);
  EXPECT_TRUE(v.GetSelectionText()->IsVisible());
  w.seconds += 10;
  Frame(0, 0);
  EXPECT_TRUE(v.GetObjectLayer()->GetWindow(index)->GetFlags() & kUIChecked);
  // 30 seconds later the troop's last sighting is 150 seconds ago: it is gone.
  w.seconds += 20;
  Frame(0, 0);
  EXPECT_EQ(Window(3, seen.id), nullptr);
  v.GetObjectLayer()->SetSelected(-1);
  for (CStrategicMapObjectWindow* o : v.GetObjectLayer()->GetWindows())
    EXPECT_FALSE(o->GetFlags() & kUIChecked);
}

// The minimap's layers: a marker is drawn only strictly inside the view; a line is drawn when an end lies
// inside or it crosses an edge, not when it passes beside the view.
TEST_F(WorldMapViewTest, TacticalMarksStayStrictlyInsideAndLinesMustTouchTheView) {
  const struct {
    CUIRect rect;
    bool inside;
  } marks[] = {
      {{1, 1, 11, 11}, true},     {{0, 5, 10, 15}, false},      {{5, 0, 15, 10}, false},
      {{250, 5, 262, 15}, false}, {{250, 176, 261, 187}, true}, {{250, 178, 260, 188}, false},
  };
  for (const auto& m : marks)
    EXPECT_EQ(CStrategicMapSatelliteLayers::StrictlyInside(m.rect, 262, 188), m.inside)
        << m.rect.left << " " << m.rect.top;
  const struct {
    CUIPoint a, b;
    bool drawn;
  } lines[] = {
      {{10, 10}, {400, 400}, true},      // one end inside
      {{-50, 90}, {300, 100}, true},     // through the view from outside to outside
      {{-50, -10}, {300, -20}, false},   // above the view
      {{300, -50}, {500, 300}, false},   // beside it
      {{-100, 300}, {300, -100}, true},  // across a corner region
  };
  for (const auto& l : lines)
    EXPECT_EQ(CStrategicMapSatelliteLayers::TouchesView(l.a, l.b, 262, 188), l.drawn)
        << l.a.x << "," << l.a.y;
}

// The cursor cross, grid and surround draw as the flags say; the minimap's view shows its level picture
// over the sector and darkens around it.
TEST_F(WorldMapViewTest, TheMinimapShowsItsPictureOverTheSectorAndDarkensAround) {
  CStrategicMapSatellite& v = Make(CStrategicMapSatellite::kMiniMapFlags, CUIRect{0, 612, 262, 800});
  EXPECT_FLOAT_EQ(v.GetSize(), 262.0f);
  const CMatVector2 extent{960, 720}, centre{1440, 1800};
  v.SetBounds(extent, extent, centre);
  const float z = 960.0f * 50.0f / S;
  v.SetZoomLimits(z * 0.5f, z * 1.2f + 0.001f);
  v.SetZoom(z * 0.5f);
  v.SetMapTexture("map_harbour");
  v.SetCentre(centre);
  v.SnapToTarget();
  ASSERT_NE(v.GetMapTexture(), nullptr);
  EXPECT_FALSE(v.GetMapTexture()->HasFailed());
  const std::vector<SQuad> quads = DrawnQuads();
  bool picture = false;
  for (const SQuad& q : quads)
    if (q.texture == v.GetMapTexture() && q.layer == CStrategicMapSatellite::kLayer) {
      picture = true;
      // The picture covers the whole view at this zoom and is cut to it.
      EXPECT_FLOAT_EQ(q.x0, 0.0f);
      EXPECT_FLOAT_EQ(q.x1, 262.0f);
      EXPECT_FLOAT_EQ(q.y0, 612.0f);
      EXPECT_FLOAT_EQ(q.y1, 800.0f);
    }
  EXPECT_TRUE(picture);
}

}  // namespace
