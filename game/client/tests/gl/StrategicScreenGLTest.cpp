// The strategic screen's pictures on the GL face at 1280 x 800, over the sample interface and the world of
// a new campaign: the squad list, the panel of a selected squad and the panel of a selected location, each
// text lighter than the dark plate it stands on by at least 4.5 : 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "code_shared/base/CBaseSystemInfo.h"
#include "engine/display/CDspView.h"
#include "engine/display/tests/gl/DisplayGLHarness.h"
#include "engine/input/tests/CntrlScriptedInput.h"
#include "engine/ui/CUIControls.h"
#include "engine/ui/CUIWindowElement.h"
#include "game/client/interface/CDesktop.h"
#include "game/client/interface/strategicmap/CStrategicMap.h"
#include "game/client/interface/strategicmap/CStrategicMapLocationWindow.h"
#include "game/client/interface/strategicmap/CStrategicMapSquadList.h"
#include "game/client/interface/strategicmap/CStrategicMapSquadMemberItem.h"
#include "game/client/interface/strategicmap/CStrategicMapSquadWindow.h"
#include "game/client/interface/strategicmap/CStrategicMapWindow.h"
#include "game/client/tests/SampleArchives.h"
#include "game/client/tests/StrategicScreenWorld.h"
#include "game/client/tests/gl/InterfacePixels.h"
#include "game/logic/strategic/CWorldLocations.h"
#include "game/logic/strategic/CWorldMap.h"

namespace {

using namespace Client::Interface;

constexpr int kWidth = 1280, kHeight = 800;

// Builds a campaign world over the sample archives, opens the strategic map in a real desktop on
// the GL face, and lets a test change the map by direct calls. A test then steps the desktop with
// Frame, takes one Picture, and measures colours inside the rectangles the elements report for
// themselves, so the picture must be taken after the last change. Each test gets its own world,
// display and desktop.
class StrategicScreenGL : public ::testing::Test {
 protected:
  void SetUp() override {
    EF_REQUIRE_GL_FACE();
    ASSERT_TRUE(archives.Mount(EF_SAMPLE_DATA_DIR)) << "the sample archives are built with the tests";
    CBaseSystemInfo::Create()->SetLanguageIndex(0);
    // The running test's name goes into the world's name, so the two tests do not share one.
    ASSERT_TRUE(world.Create(std::string("strategic-screen-gl-") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    display = StartDisplayOnGLFace(kWidth, kHeight);
    ASSERT_NE(display, nullptr);
    desktop = std::make_unique<CDesktop>("", nullptr, "bin_win32\\", CDesktopRect{0, 0, kWidth, kHeight},
                                         nullptr, nullptr, nullptr);
    CMetaGame meta;
    // The rules stay owned by the world and the desktop gets a bare pointer, so the world has to
    // outlive the desktop.
    meta.rules = world.rules.get();
    desktop->SetMetaGame(meta);
    desktop->CreateScreens(nullptr);
    desktop->GetControls().m_device = &device;
    // The first squad's three members fill three panel rows and leave the fourth empty; the second
    // squad gives the list a row that is not selected.
    world.Squad({"Ansel Brook", "Corra Fenn", "Dorran Pike"}, {2100, 1300});
    world.Squad({"Wren Calloway"}, {2031, 471});
    desktop->SwitchModule(kModuleStrategicMap);
    // A borrowed pointer into the desktop, valid until TearDown resets it.
    map = desktop->GetStrategicMap().GetWindow();
  }
  // Runs even when an assertion in SetUp stopped it halfway, hence the check on the display. The
  // desktop goes first, because it uses the display, the world's rules and the scripted device.
  void TearDown() override {
    desktop.reset();
    if (display) StopDisplayOnGLFace();
    world.Destroy();
    archives.Unmount();
    CBaseSystemInfo::Destroy();
  }
  // Advances the desktop by a sixtieth of a second with the cursor held at the middle of the
  // screen, away from the list at the left. The handled flag is cleared so that one frame's input
  // state does not carry into the next.
  void Frame() {
    CUIControls& controls = desktop->GetControls();
    controls.m_handled = false;
    controls.m_cursor = {640, 400};
    desktop->Update(controls, 1.0f / 60.0f);
  }
  // The screen over a mid-grey ground, as the map's darker parts are; its pixels.
  std::vector<uint32_t> Picture() {
    map->UpdateStatus();
    EXPECT_TRUE(display->BeginFrame());
    CDspView* view = display->CreateScreenView(0, 1);
    EXPECT_TRUE(view->Begin(1, true, true));
    // This grey has a luminance of about 0.117, above the 0.08 allowed for a plain list row, and
    // its equal channels fail the tests for amber, sea, quay and health colours. A piece that is
    // not drawn therefore shows up as a failure.
    view->Clear(3, 0xFF606060);
    CUIDisplay& ui = desktop->GetDisplay();
    ui.BeginFrame();
    desktop->GetStrategicMap().Render(ui, 0);
    std::vector<uint32_t> pixels =
        InterfacePixels::FinishInterfacePicture(ui, display, view, kWidth, kHeight);
    return pixels;
  }
  static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) {
    return InterfacePixels::At(pixels, kWidth, x, y);
  }
  // Relative luminance from 0 for black to 1 for white; the top byte is ignored. Channels are made
  // linear before weighting, and the weights add up to 1, so a grey keeps its channel's value:
  // 0x60 is 96 / 255 = 0.376, which becomes about 0.117.
  static double Luminance(uint32_t rgb) {
    auto channel = [](double c) {
      c /= 255.0;
      return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(rgb >> 16 & 0xFF) + 0.7152 * channel(rgb >> 8 & 0xFF) +
           0.0722 * channel(rgb & 0xFF);
  }
  // The element's lightest pixel (its letters) against its darkest (the plate): their contrast ratio.
  static double TextContrast(const std::vector<uint32_t>& pixels, const CUIRect& r) {
    // Both start at the opposite extreme, so the first pixel replaces them. A rectangle with no
    // pixels on the screen leaves them as they are and yields 0.05 / 1.05, about 0.05, which fails
    // the 4.5 limit.
    double light = 0.0, dark = 1.0;
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, kHeight); ++y)
      for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, kWidth); ++x) {
        const double l = Luminance(At(pixels, x, y));
        light = std::max(light, l);
        dark = std::min(dark, l);
      }
    // The 0.05 keeps the divisor above zero on a black plate. White on black gives 1.05 / 0.05 =
    // 21; on black, letters need a luminance of 0.175 to reach 4.5.
    return (light + 0.05) / (dark + 0.05);
  }
  // The assertions come before the measurement because a hidden or empty element's rectangle would
  // only measure whatever else is drawn there. A failed one leaves this helper alone, and the
  // calling test goes on to its next element.
  void ExpectLegible(const std::vector<uint32_t>& pixels, CElementTable& table, uint32_t n) {
    const CUIWindowElement* element = table.GetWindow(n);
    ASSERT_NE(element, nullptr) << n;
    ASSERT_TRUE(element->IsVisible()) << n;
    ASSERT_FALSE(element->m_text.empty()) << n;
    EXPECT_GE(TextContrast(pixels, element->GetRect()), 4.5)
        << std::string(element->m_text.begin(), element->m_text.end());
  }

  SampleArchivesTesting::CSampleArchives archives;
  StrategicScreenTesting::CStrategicWorld world;
  CDspMainDX9* display = nullptr;
  CScriptedInput device;
  std::unique_ptr<CDesktop> desktop;
  CStrategicMapWindow* map = nullptr;
};

TEST_F(StrategicScreenGL, TheSquadListAndTheSelectedSquadsPanelAreDrawnLegibly) {
  // Selects the squad of three through the window's command handler, without a scripted click on
  // the list.
  map->OnCommand(false, CStrategicMapWindow::kSelectSquadCommand, 0);
  Frame();
  Frame();
  ASSERT_TRUE(map->GetSquadWindow()->IsVisible());
  const std::vector<uint32_t> pixels = Picture();
  // The list's two rows stand on the dark plate at the left.
  CStrategicMapSquadListWindow& list = *map->GetSquadList();
  ASSERT_GE(list.GetRows().size(), 2u);
  for (int i = 0; i < 2; ++i) {
    CElementTable& row = list.GetRows()[size_t(i)]->GetTable();
    ExpectLegible(pixels, row, CStrategicMapSquadListItemWindow::kName);
    ExpectLegible(pixels, row, CStrategicMapSquadListItemWindow::kLocation);
  }
  // The plain row is dark, the highlighted one (the selected squad's) amber.
  EXPECT_LT(Luminance(At(pixels, 16, 145)), 0.08);
  // Amber has far more red than blue; the margin of 0x40 rules out greys and white.
  const uint32_t lit = At(pixels, 172, 100);
  EXPECT_GT(int(lit >> 16 & 0xFF), int(lit & 0xFF) + 0x40);
  // The panel: three rows of mercenaries, the fourth place empty; its texts read.
  CStrategicMapSquadWindow& panel = *map->GetSquadWindow();
  CElementTable& table = panel.GetTable();
  for (int n : {CStrategicMapSquadWindow::kOccupation, CStrategicMapSquadWindow::kLocation,
                CStrategicMapSquadWindow::kTerrain, CStrategicMapSquadWindow::kSpeed,
                CStrategicMapSquadWindow::kCamouflage})
    ExpectLegible(pixels, table, uint32_t(n));
  for (int i = 0; i < 3; ++i)
    ExpectLegible(pixels, panel.GetRow(i)->GetTable(), CStrategicMapSquadMemberItem::kName);
  EXPECT_FALSE(panel.GetRow(3)->IsVisible());
  // Health bars in the health colour, doubled: green over red and blue.
  const CUIRect bar = panel.GetRow(0)->GetTable().GetRect(CStrategicMapSquadMemberItem::kHealthBar);
  // The sample is taken one pixel inside the left edge, so the bar must be wider than that for it
  // to land on the fill.
  ASSERT_GT(bar.right - bar.left, 2);
  const uint32_t health = At(pixels, bar.left + 1, (bar.top + bar.bottom) / 2);
  EXPECT_GT(int(health >> 8 & 0xFF), 0xC0);
  EXPECT_GT(int(health >> 8 & 0xFF), int(health >> 16 & 0xFF) + 0x40);
  EXPECT_GT(int(health >> 8 & 0xFF), int(health & 0xFF) + 0x30);
  // The panel's top edge lies three rows of 40 pixels lower than with six.
  EXPECT_EQ(panel.GetRect().top, kHeight - 464 + 3 * 40);
}

TEST_F(StrategicScreenGL, TheSelectedLocationsPanelShowsItsPictureAndTexts) {
  Logic::BK::CWorldObjectLocation* saltmere = world.World().GetWorldMap().GetLocations().FindLocationById(1);
  ASSERT_NE(saltmere, nullptr);
  // Selects the object directly, so the test does not depend on where the map is scrolled or
  // zoomed.
  map->SelectWorldObject(saltmere);
  Frame();
  Frame();
  CStrategicMapLocationWindow& panel = *map->GetLocationWindow();
  ASSERT_TRUE(panel.IsVisible());
  const std::vector<uint32_t> pixels = Picture();
  CElementTable& table = panel.GetTable();
  // The casts give the braced list a single element type, which the loop needs; kDef1 + 1 is the
  // element numbered right after kDef1.
  for (uint32_t n :
       {uint32_t(CStrategicMapLocationWindow::kName), uint32_t(CStrategicMapLocationWindow::kFaction),
        uint32_t(CStrategicMapLocationWindow::kDef1), uint32_t(CStrategicMapLocationWindow::kDef1 + 1)})
    ExpectLegible(pixels, table, n);
  // The harbour's picture: sea above the quay.
  const CUIRect picture = table.GetRect(CStrategicMapLocationWindow::kPicture);
  const uint32_t sea = At(pixels, picture.left + 10, picture.top + 10);
  EXPECT_GT(int(sea & 0xFF), int(sea >> 16 & 0xFF));
  const uint32_t quay = At(pixels, picture.left + 10, picture.bottom - 10);
  EXPECT_GT(int(quay >> 16 & 0xFF), int(quay & 0xFF));
  // The hostile owner's text in red.
  const CUIRect owner = table.GetRect(CStrategicMapLocationWindow::kFaction);
  // Letters cover only part of the rectangle and their edges blend with the plate, so the pixel
  // with the most red stands for the text colour. On a tie the first one found stays.
  uint32_t reddest = 0;
  for (int y = owner.top; y < owner.bottom; ++y)
    for (int x = owner.left; x < owner.right; ++x)
      if ((At(pixels, x, y) >> 16 & 0xFF) > (reddest >> 16 & 0xFF)) reddest = At(pixels, x, y);
  EXPECT_GT(int(reddest >> 16 & 0xFF), 0xC0);
  // Red alone would also pass for white letters, whose green is just as high; the cap on green
  // tells them apart.
  EXPECT_LT(int(reddest >> 8 & 0xFF), 0x80);
}

}  // namespace
