// The world map view's pictures on the GL face at 1280 x 720, over the sample interface and a small world:
// a hostile harbour town's icon with its name under it, and a selected route's marks with its flag on the
// first point, over the sample world's tiles at zoom 1.5.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "code_shared/base/CBaseRandom.h"
#include "engine/display/CDspView.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/input/tests/CntrlScriptedInput.h"
#include "engine/ui/CUIControls.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/strategicmap/CStrategicMapPathPreview.h"
#include "game/client/interface/strategicmap/CStrategicMapSatellite.h"
#include "game/client/tests/SampleArchives.h"
#include "game/client/tests/gl/InterfacePixels.h"
#include "game/logic/data/CConfigDatabase.h"
#include "game/logic/data/CLocationDefinition.h"
#include "game/logic/strategic/CGameOptions.h"
#include "game/logic/strategic/CWorld.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"
#include "game/logic/strategic/CWorldObjectLocation.h"
#include "game/logic/tests/CRecordingNetwork.h"

namespace {

using Client::Interface::CStrategicMapSatellite;

constexpr int kWidth = 1280, kHeight = 720;

int Red(uint32_t rgb) { return int(rgb >> 16 & 0xFF); }
int Green(uint32_t rgb) { return int(rgb >> 8 & 0xFF); }
int Blue(uint32_t rgb) { return int(rgb & 0xFF); }
int Brightness(uint32_t rgb) { return Red(rgb) + Green(rgb) + Blue(rgb); }

class WorldMapViewGL : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    ASSERT_TRUE(archives.Mount(EF_SAMPLE_DATA_DIR)) << "the sample archives are built with the tests";
    display = StartDisplayOnGLFace(kWidth, kHeight);
    ASSERT_NE(display, nullptr);
    desktop = std::make_unique<Client::Interface::CDesktop>(
        "", nullptr, "bin_win32\\", Client::Interface::CDesktopRect{0, 0, kWidth, kHeight}, nullptr, nullptr,
        nullptr);
    desktop->CreateScreens(nullptr);
    world = std::make_unique<Logic::BK::CWorld>(0, options, config, nullptr, random, network, nullptr);
    // Saltmere, a hostile city, known long ago.
    Logic::BK::CLocationDefinition& d = definitions.emplace_back();
    d.id = 1;
    d.side = 2;
    d.function = Logic::BK::LOCFN_HARBOR;
    d.city = true;
    d.areas = {{1180, 1620, 1500, 1860}};
    Logic::BK::CWorldObjectLocation& saltmere = world->GetWorldMap().GetLocations().Add(d);
    saltmere.side = 2;
    saltmere.position = kTown;
    saltmere.known = true;
    view = std::make_unique<CStrategicMapSatellite>(desktop.get(), CUIRect{0, 0, kWidth, kHeight}, nullptr,
                                                    CStrategicMapSatellite::kStrategicFlags);
    view->SetWorld(world.get());
    view->SetBounds({2880, 2880}, {2880, 2880}, {2880, 2880});
    view->SetZoomLimits(1.5f, 5.0f);
    view->LoadTiles(0);
    view->SetZoom(1.5f);
    view->SetCentre({1500, 1500});
    view->SnapToTarget();
    // The pointer off the view: no cursor cross.
    device.m_cursorX = -50;
    device.m_cursorY = -50;
  }
  void TearDown() override {
    view.reset();
    desktop.reset();
    world.reset();
    if (display) StopDisplayOnGLFace();
    archives.Unmount();
  }
  std::vector<uint32_t> Picture() {
    CUIControls input(&device);
    input.Update();
    view->Update(input, 1.0f / 60.0f);
    EXPECT_TRUE(display->BeginFrame());
    CDspView* screen = display->CreateScreenView(0, 1);
    EXPECT_TRUE(screen->Begin(1, true, true));
    screen->Clear(3, 0xFF000000);
    CUIDisplay& ui = desktop->GetDisplay();
    ui.BeginFrame();
    view->Render(ui, 0);
    return InterfacePixels::FinishInterfacePicture(ui, display, screen, kWidth, kHeight);
  }
  static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) {
    return InterfacePixels::At(pixels, kWidth, x, y);
  }

  static constexpr CMatVector2 kTown{1340, 1740};
  SampleArchivesTesting::CSampleArchives archives;
  CDspMainDX9* display = nullptr;
  CScriptedInput device;
  std::unique_ptr<Client::Interface::CDesktop> desktop;
  std::deque<Logic::BK::CLocationDefinition> definitions;
  Logic::BK::CGameOptions options;
  Logic::BK::CConfigDatabase config{"configs\\"};
  CBaseRandom random{5};
  LogicTest::CRecordingNetwork network;
  std::unique_ptr<Logic::BK::CWorld> world;
  std::unique_ptr<CStrategicMapSatellite> view;
};

TEST_F(WorldMapViewGL, AHostileTownShowsItsRedIconWithItsNameBelow) {
  const std::vector<uint32_t> pixels = Picture();
  const CUIPoint at = view->WorldToWindow(kTown, false, false);
  ASSERT_GT(at.x, 40);
  ASSERT_LT(at.y, kHeight - 40);
  // The hostile city's harbour picture (image 339, framed in red) over its icon, centred on the hit box.
  int frame = 0;
  for (int y = at.y - 14; y <= at.y + 14; ++y)
    for (int x = at.x - 14; x <= at.x + 14; ++x) {
      const uint32_t p = At(pixels, x, y);
      if (Red(p) > 2 * Green(p) && Red(p) > 2 * Blue(p) && Red(p) > 120) ++frame;
    }
  EXPECT_GT(frame, 40);
  // Its name in the hostile text colour 19 (red), below the box's bottom.
  int red = 0;
  for (int y = at.y + 12; y < at.y + 34; ++y)
    for (int x = at.x - 40; x < at.x + 40; ++x) {
      const uint32_t p = At(pixels, x, y);
      if (Red(p) > 150 && Green(p) < 110 && Blue(p) < 110) ++red;
    }
  EXPECT_GT(red, 10);
  // Its area's hatching tints the land around the town.
  EXPECT_NE(At(pixels, at.x + 60, at.y - 20), At(pixels, at.x + 61, at.y - 20));
}

TEST_F(WorldMapViewGL, ASelectedRouteShowsItsMarksAndItsFlag) {
  Client::Interface::CStrategicMapPathPreview& route = *view->GetHoverPreview();
  const std::vector<CMatVector2> points = {{1600, 1300}, {1900, 1300}};
  route.SetPoints(points);
  route.SetChecked(true);
  route.Layout(*view);
  route.Show(true);
  ASSERT_GE(route.GetMarks().size(), 10u);
  // Drawn without the update that hides the hover route.
  EXPECT_TRUE(display->BeginFrame());
  CDspView* screen = display->CreateScreenView(0, 1);
  EXPECT_TRUE(screen->Begin(1, true, true));
  screen->Clear(3, 0xFF000000);
  CUIDisplay& ui = desktop->GetDisplay();
  ui.BeginFrame();
  view->Render(ui, 0);
  const std::vector<uint32_t> pixels =
      InterfacePixels::FinishInterfacePicture(ui, display, screen, kWidth, kHeight);
  // Each mark (after the flagged first) is brighter than the map beside the route.
  int brighter = 0, checked = 0;
  const auto& marks = route.GetMarks();
  for (size_t i = 1; i < marks.size(); ++i, ++checked) {
    const uint32_t mark = At(pixels, marks[i].x, marks[i].y), beside = At(pixels, marks[i].x, marks[i].y + 8);
    if (Brightness(mark) > Brightness(beside) + 40) ++brighter;
  }
  EXPECT_EQ(brighter, checked);
  // The flag (12 x 16, its pole on the left) stands on the first mark.
  const int fx = marks[0].x, fy = marks[0].y;
  int flag = 0;
  for (int y = fy - 16; y < fy - 10; ++y)
    for (int x = fx - 3; x < fx + 6; ++x)
      if (Brightness(At(pixels, x, y)) > 600) ++flag;
  EXPECT_GT(flag, 10);
}

}  // namespace
